/*
 * Keeps each value in its own file, sealed with AES-256-GCM under one master key held in the
 * system keychain. handle checks a call and either runs it at once or queues it. The first queued
 * call starts loadKey, which takes the folder's flock lock (retrying on a timer) and asks the
 * KeySource. keyLoaded then releases the lock and answers the queue with the key or an error.
 * read, write and remove map a key to a hashed file name and use lstat to see what stands there
 * before touching it. encryptValue and decryptValue do the sealing through OpenSSL's EVP
 * interface.
 */
#include "plugins/secure_storage/encrypted_value_store.h"

#include "toolkit/base/atomic_file.h"
#include "toolkit/core/session_bus_probe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <qt6keychain/keychain.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <memory>
#include <stdexcept>

namespace vaylo::securestorage {

namespace {

// 32 bytes is the AES-256 key length; a keychain entry that decodes to any other size is replaced.
constexpr int kKeyBytes = 32;
// Nonce length, also passed to EVP_CTRL_GCM_SET_IVLEN.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
const QByteArray kMagic = "VSS1";
// The keychain entry under which the key is stored in base64.
const QString kKeyName = QStringLiteral("master_key_v1");
// Appended to the directory, so it carries its own leading slash.
const char* const kLockName = "/.key.lock";
// Another process holding the key lock is between two keychain calls; it is asked again every
// 25 ms, for at most 10 s, before the keychain counts as unavailable.
constexpr int kLockRetryMs = 25;
constexpr int kLockAttempts = 400;

// What stands at a value's path: nothing, a plain file, or something else (a link, a folder, a
// pipe), which is never followed or opened.
enum class Entry { absent, file, other };

// lstat does not follow links, so a symlink counts as other. Any lstat error except ENOENT, such
// as EACCES, also gives other, so the path is refused rather than treated as empty.
Entry entryAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Entry::absent : Entry::other;
    return S_ISREG(info.st_mode) ? Entry::file : Entry::other;
}

// The folder's key lock, taken without waiting: the descriptor, or -1 when another process
// holds it (or it cannot be made).
int tryLockKey(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory + QLatin1String(kLockName));
    // O_NOFOLLOW makes the open fail when the lock path is a symlink. O_CREAT makes the file 0600
    // on first use, and nothing here deletes it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB returns at once instead of blocking. flock locks belong to the open file
    // description, so a second open in this same process also conflicts.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Passing -1 is a no-op, so callers can hand over the "not held" value.
void unlockKey(int fd) {
    if (fd < 0)
        return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Frees the cipher context on every throw and early return below.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Throws on failure; in encryptValue this reaches run's catch and becomes "io-error".
QByteArray randomBytes(int count) {
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("random source failed");
    return out;
}

// Binds the ciphertext to its key name: the file written for key "a", renamed to key "b"'s file,
// fails authentication.
QByteArray aadFor(const std::string& key) {
    return QByteArray("vaylo-secure-storage-v1:") + QByteArray::fromStdString(key);
}

StoreReply failure(std::string code, std::string message) {
    StoreReply reply;
    reply.ok = false;
    reply.code = std::move(code);
    reply.message = std::move(message);
    return reply;
}

// A default success carries a null value, which is what a read of an absent key returns.
StoreReply success(nlohmann::json value = nullptr) {
    StoreReply reply;
    reply.value = std::move(value);
    return reply;
}

}  // namespace

// Output is magic (4) + nonce (12) + ciphertext + tag (16), with a fresh random nonce on every
// call. A 5-byte value becomes 37 bytes.
QByteArray encryptValue(const QByteArray& key, const QByteArray& plaintext, const QByteArray& aad) {
    const QByteArray nonce = randomBytes(kNonceBytes);
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    QByteArray out = kMagic + nonce;
    // GCM ciphertext is as long as the plaintext, so this has room for both the ciphertext and the
    // tag.
    QByteArray body(plaintext.size() + kTagBytes, '\0');
    int length = 0;
    int total = 0;
    const auto u = [](const QByteArray& b) {
        return reinterpret_cast<const unsigned char*>(b.constData());
    };
    // The first init picks the cipher, the IV length is set next, and the second init supplies key
    // and nonce. The IV length has to be set before the nonce is given. The AAD update passes a
    // null output.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, u(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(body.data()), &length,
                          u(plaintext), static_cast<int>(plaintext.size())) != 1)
        throw std::runtime_error("encryption failed");
    total = length;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(body.data()) + total,
                            &length) != 1)
        throw std::runtime_error("encryption failed");
    total += length;
    // The tag is written straight after the ciphertext inside body.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            reinterpret_cast<unsigned char*>(body.data()) + total) != 1)
        throw std::runtime_error("encryption failed");
    body.resize(total + kTagBytes);
    return out + body;
}

// Rejects anything shorter than 32 bytes or lacking the magic. A wrong key, wrong AAD or altered
// byte all give nullopt.
std::optional<QByteArray> decryptValue(const QByteArray& key, const QByteArray& data,
                                       const QByteArray& aad) {
    if (data.size() < kMagic.size() + kNonceBytes + kTagBytes || !data.startsWith(kMagic))
        return std::nullopt;
    const QByteArray nonce = data.mid(kMagic.size(), kNonceBytes);
    // The ciphertext length is the size minus 32: a 37-byte file yields 5 bytes.
    const QByteArray cipher = data.mid(kMagic.size() + kNonceBytes,
                                       data.size() - kMagic.size() - kNonceBytes - kTagBytes);
    // Not const, because EVP_CIPHER_CTX_ctrl takes a mutable pointer.
    QByteArray tag = data.right(kTagBytes);
    const auto u = [](const QByteArray& b) {
        return reinterpret_cast<const unsigned char*>(b.constData());
    };
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    QByteArray plain(cipher.size() + 1, '\0');
    int length = 0;
    int total = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, u(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          u(cipher), static_cast<int>(cipher.size())) != 1)
        return std::nullopt;
    total = length;
    // The tag must be set before Final, which fails on a mismatch, so forged data never returns
    // plaintext.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                            &length) != 1)
        return std::nullopt;
    total += length;
    // Trims to the bytes actually produced.
    plain.resize(total);
    return plain;
}

// An empty probe is replaced by sessionBusMayBeReachable.
KeychainKeySource::KeychainKeySource(QString service, BusProbe busMayBeReachable)
    : m_service(std::move(service)), m_busMayBeReachable(std::move(busMayBeReachable)) {
    if (!m_busMayBeReachable)
        m_busMayBeReachable = [] { return sessionBusMayBeReachable(); };
}

// A read that succeeds with a 32-byte key answers with it. EntryNotFound or a wrongly sized key
// leads to a new key being written first. Any other error answers "keychain-unavailable".
void KeychainKeySource::load(Done done) {
    if (!m_busMayBeReachable()) {
        // Answered from the event loop, as a keychain job answers.
        QTimer::singleShot(0, [alive = m_lifetime.token(), done] {
            if (alive)
                done(std::nullopt, "keychain-unavailable");
        });
        return;
    }
    auto* read = new QKeychain::ReadPasswordJob(m_service);
    // Each job deletes itself after it finishes.
    read->setAutoDelete(true);
    read->setInsecureFallback(false);  // never a plaintext copy of the key
    read->setKey(kKeyName);
    QObject::connect(read, &QKeychain::Job::finished,
                     [service = m_service, done](QKeychain::Job* job) {
                         auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(job);
                         if (job->error() == QKeychain::NoError) {
                             // Stored as base64: a 16-byte entry counts as unusable and falls
                             // through to the write below.
                             const QByteArray key = QByteArray::fromBase64(readJob->binaryData());
                             if (key.size() == kKeyBytes) {
                                 done(key, {});
                                 return;
                             }
                         } else if (job->error() != QKeychain::EntryNotFound) {
                             done(std::nullopt, "keychain-unavailable");
                             return;
                         }
                         // No key yet (or an unusable one): make one and keep it in the keychain
                         // before use.
                         const QByteArray key = randomBytes(kKeyBytes);
                         auto* write = new QKeychain::WritePasswordJob(service);
                         write->setAutoDelete(true);
                         write->setInsecureFallback(false);
                         write->setKey(kKeyName);
                         write->setBinaryData(key.toBase64());
                         QObject::connect(write, &QKeychain::Job::finished,
                                          [key, done](QKeychain::Job* written) {
                                              if (written->error() == QKeychain::NoError)
                                                  done(key, {});
                                              else
                                                  done(std::nullopt, "keychain-unavailable");
                                          });
                         write->start();
                     });
    read->start();
}

EncryptedValueStore::EncryptedValueStore(QString directory, std::unique_ptr<KeySource> keys)
    : m_directory(std::move(directory)), m_keys(std::move(keys)) {}

// The token is ended first so a pending retry timer finds it dead and never calls loadKey on a
// freed store. The lock is then released if still held.
EncryptedValueStore::~EncryptedValueStore() {
    m_lifetime.end();
    unlockKey(m_lockFd);
}

// Runs before every write and load, so an existing folder with wider permissions is tightened to
// 0700.
bool EncryptedValueStore::ensureDirectory() const {
    if (!QDir().mkpath(m_directory))
        return false;
    return ::chmod(QFile::encodeName(m_directory).constData(), 0700) == 0;
}

// The hex SHA-256 is always 64 characters, followed by ".bin".
QString EncryptedValueStore::fileFor(const std::string& key) const {
    // Hashed names: a key is any text, a file name must not be steered by it.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
            .toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".bin");
}

void EncryptedValueStore::handle(const std::string& method, const nlohmann::json& args,
                                 Reply reply) {
    // Example: {"key": ""} fails with invalid-args, while "delete" with an extra "value" passes,
    // since the value is only checked for "write".
    if (method != "read" && method != "write" && method != "delete") {
        reply(failure("unknown-method", "Unknown secure storage method"));
        return;
    }
    const bool keyOk = args.is_object() && args.contains("key") && args["key"].is_string() &&
                       !args["key"].get<std::string>().empty();
    const bool valueOk = method != "write" || (args.contains("value") && args["value"].is_string());
    if (!keyOk || !valueOk) {
        reply(failure("invalid-args", "Secure storage needs a key (and a text value to write)"));
        return;
    }
    Pending call{method, args, std::move(reply)};
    // With the key already loaded, the call is answered synchronously.
    if (m_key) {
        run(call);
        return;
    }
    m_waiting.push_back(std::move(call));
    // Only one load runs at a time; later calls just join the queue.
    if (m_loading)
        return;
    m_loading = true;
    loadKey(0);
}

void EncryptedValueStore::loadKey(int attempt) {
    // The lock file lives in the folder, so the folder must exist before locking.
    if (!ensureDirectory()) {
        keyLoaded(std::nullopt, "io-error");
        return;
    }
    m_lockFd = tryLockKey(m_directory);
    if (m_lockFd < 0) {
        // Attempts count from 0, so after the 400th failed try every waiting call gets
        // "keychain-unavailable".
        if (attempt + 1 >= kLockAttempts) {
            keyLoaded(std::nullopt, "keychain-unavailable");
            return;
        }
        // A timer retry keeps the UI thread free instead of blocking in flock.
        QTimer::singleShot(kLockRetryMs, [this, alive = m_lifetime.token(), attempt] {
            if (alive)
                loadKey(attempt + 1);
        });
        return;
    }
    // The lock stays held across the asynchronous keychain load and is released in keyLoaded.
    m_keys->load([this](std::optional<QByteArray> key, std::string code) {
        keyLoaded(std::move(key), code);
    });
}

void EncryptedValueStore::keyLoaded(std::optional<QByteArray> key, const std::string& code) {
    // The key is in the keychain now (or there is none to be had): others may look it up.
    unlockKey(std::exchange(m_lockFd, -1));
    // A failure is not cached: m_key stays empty and m_loading false, so the next call starts a
    // fresh load.
    m_loading = false;
    m_key = std::move(key);
    // The queue is moved out before answering, so a reply that calls handle again appends to a
    // fresh vector instead of the one being iterated.
    auto waiting = std::exchange(m_waiting, {});
    for (const auto& call : waiting) {
        if (m_key)
            run(call);
        else if (code == "io-error")
            call.reply(failure(code, "Secure storage could not create its folder"));
        else
            call.reply(failure(code, "The system keychain is not available"));
    }
}

void EncryptedValueStore::run(const Pending& call) {
    // handle already checked this is a non-empty string, so the get does not throw.
    const std::string key = call.args["key"].get<std::string>();
    try {
        if (call.method == "read")
            call.reply(read(key));
        else if (call.method == "write")
            call.reply(write(key, call.args["value"].get<std::string>()));
        else
            call.reply(remove(key));
    } catch (const std::exception&) {
        // Thrown errors, such as the random source or encryption failing, become "io-error".
        call.reply(failure("io-error", "Secure storage could not complete the operation"));
    }
}

StoreReply EncryptedValueStore::read(const std::string& key) {
    QFile file(fileFor(key));
    switch (entryAt(file.fileName())) {
        case Entry::absent:
            // An absent value is not an error; it answers null.
            return success();
        case Entry::other:
            return failure("io-error", "Secure storage found something other than a value file");
        case Entry::file:
            break;
    }
    if (!file.open(QIODevice::ReadOnly))
        return failure("io-error", "Secure storage could not read the value");
    const QByteArray data = file.readAll();
    file.close();
    const auto plain = decryptValue(*m_key, data, aadFor(key));
    if (!plain) {
        // Sealed under another key (the keychain entry was reset) or damaged: it can never be
        // read again, so it is dropped and reads as absent. Only while no other process is
        // making a key, though: then it may be a value sealed under the key about to win.
        const int lock = tryLockKey(m_directory);
        // The file is deleted only when the lock is free. Otherwise it stays on disk, and this
        // read still answers null.
        if (lock >= 0) {
            QFile::remove(fileFor(key));
            unlockKey(lock);
        }
        return success();
    }
    return success(plain->toStdString());
}

StoreReply EncryptedValueStore::write(const std::string& key, const std::string& value) {
    if (!ensureDirectory())
        return failure("io-error", "Secure storage could not create its folder");
    // Absent and plain-file entries both proceed; only other entries are refused.
    if (entryAt(fileFor(key)) == Entry::other)
        return failure("io-error", "Secure storage found something other than a value file");
    // The old value stays whole until the new one is on the disk (a full disk keeps it).
    const QString error = replaceFileAtomically(
        fileFor(key), encryptValue(*m_key, QByteArray::fromStdString(value), aadFor(key)),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An empty error string means the new file replaced the old one with owner-only read and
    // write.
    if (!error.isEmpty())
        return failure("io-error", "Secure storage could not write the value");
    return success();
}

StoreReply EncryptedValueStore::remove(const std::string& key) {
    QFile file(fileFor(key));
    const Entry entry = entryAt(file.fileName());
    if (entry == Entry::other)
        return failure("io-error", "Secure storage found something other than a value file");
    // Deleting a key that has no file succeeds, so a repeated delete is not an error.
    if (entry == Entry::file && !file.remove())
        return failure("io-error", "Secure storage could not delete the value");
    return success();
}

}  // namespace vaylo::securestorage
