// One copy of the app's history on a real preferences file, driven line by line from stdin, so a
// test can run several copies at once on one file: "add <result>" adds a coin entry at the real
// time, "clear" clears, "list" prints the results newest first; each answers one line ("ok", the
// list, or "failed: <why>"). "quit" ends with 0.
#include "app/services/history_service.h"
#include "toolkit/base/json_file_preferences_store.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: history_copy <preferences file>\n";
        return 2;
    }
    vaylo::JsonFilePreferencesStore store(QString::fromLocal8Bit(argv[1]));
    vaylo::HistoryService history(&store);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string reply = "ok";
        try {
            if (line.rfind("add ", 0) == 0) {
                QCoro::waitFor(history.addEntry(QStringLiteral("coin"),
                                                QString::fromStdString(line.substr(4))));
            } else if (line == "clear") {
                QCoro::waitFor(history.clear());
            } else if (line == "list") {
                reply.clear();
                for (const auto& entry : QCoro::waitFor(history.getEntries()))
                    reply += (reply.empty() ? "" : " ") + entry["result"].get<std::string>();
            } else if (line == "quit") {
                return 0;
            } else {
                reply = "failed: unknown command";
            }
        } catch (const std::exception& e) {
            reply = std::string("failed: ") + e.what();
        }
        if (const auto notice = store.takeUnsavedDataNotice())
            reply += " (unsaved: " + notice->keys.join(',').toStdString() + ")";
        std::cout << reply << std::endl;
    }
    return 0;
}
