// The only translation unit that sees tinygltf (and the JSON library under it): keep it that way,
// the header is large.
#include "scene3d/gltf_loader.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <cstring>
#include <fstream>  // tinygltf uses streams without including them when file access is off
#include <map>
#include <set>

#include "scene3d/geometry.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"
#include "scene3d/texture.h"

// Images are decoded with Qt, files are never opened by tinygltf and nothing is written.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

namespace vaylo::scene3d {

namespace {

using nlohmann::json;

// Every rejection is thrown as this type. loadGlb catches any std::exception and stores its
// message as the result's error.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a little-endian 32-bit value byte by byte, so neither host byte order nor alignment
// matters. For example, bytes 02 00 00 00 give 2. p must have four readable bytes.
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Container and self-containment checks on the raw file, before any parsing of its contents.
void checkContainer(std::span<const std::uint8_t> bytes) {
    // The 20 bytes read below without further bounds checks are the 12-byte header plus the first
    // chunk's length and type.
    if (bytes.size() < 20)
        throw LoadError("not a .glb file (too short)");
    if (std::memcmp(bytes.data(), "glTF", 4) != 0)
        throw LoadError("not a .glb file (bad magic)");
    if (readU32(bytes.data() + 4) != 2)
        throw LoadError("unsupported glTF container version");
    // Lengths are widened to 64 bits, so sums such as 20 + jsonLength cannot wrap even when a
    // header value is near its 32-bit maximum.
    const std::uint64_t total = readU32(bytes.data() + 8);
    if (total != bytes.size())
        throw LoadError("length in header does not match the file size");
    const std::uint64_t jsonLength = readU32(bytes.data() + 12);
    if (readU32(bytes.data() + 16) != 0x4E4F534A)
        throw LoadError("first chunk is not JSON");
    if (20 + jsonLength > total)
        throw LoadError("JSON chunk runs past the end of the file");
    // The walk only checks that each chunk's bounds fit and counts binary chunks; other chunk
    // types pass. Example: with total 100 and JSON length 40, offset starts at 60. A chunk of
    // length 32 then ends at 60 + 8 + 32 = 100, and the loop stops.
    std::uint64_t offset = 20 + jsonLength;
    bool haveBin = false;
    while (offset < total) {
        if (offset + 8 > total)
            throw LoadError("truncated chunk header");
        const std::uint64_t length = readU32(bytes.data() + offset);
        const std::uint32_t type = readU32(bytes.data() + offset + 4);
        if (offset + 8 + length > total)
            throw LoadError("chunk runs past the end of the file");
        if (type == 0x004E4942) {
            if (haveBin)
                throw LoadError("more than one binary chunk");
            haveBin = true;
        }
        offset += 8 + length;
    }

    json doc;
    try {
        // The JSON is parsed here on its own, so the rules below hold before tinygltf sees the
        // file.
        doc = json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
    } catch (const std::exception&) {
        throw LoadError("JSON chunk is not valid JSON");
    }
    if (!doc.is_object())
        throw LoadError("JSON chunk is not an object");
    // Everything must come from the binary chunk: no file paths, no data URIs.
    for (const char* key : {"buffers", "images"}) {
        // An absent key is allowed. A present key must be an array, and any object item with a uri
        // key is refused, whatever the uri holds.
        if (!doc.contains(key))
            continue;
        if (!doc[key].is_array())
            throw LoadError(std::string(key) + " is not an array");
        for (const auto& item : doc[key]) {
            if (item.is_object() && item.contains("uri")) {
                throw LoadError(std::string("external or data URIs are not allowed (") + key + ")");
            }
        }
    }
    // At most one buffer is allowed, and only when a binary chunk exists, so all buffer data comes
    // from that chunk.
    if (doc.contains("buffers") && doc["buffers"].size() > 1) {
        throw LoadError("only the binary chunk may hold buffer data");
    }
    if (doc.contains("buffers") && !doc["buffers"].empty() && !haveBin) {
        throw LoadError("buffer without a binary chunk");
    }
    // Non-object image entries are refused here as well, not left to tinygltf.
    if (doc.contains("images")) {
        for (const auto& image : doc["images"]) {
            if (!image.is_object() || !image.contains("bufferView")) {
                throw LoadError("image without a buffer view");
            }
        }
    }
    // Only extensions in this set may be required; a non-string entry is refused with its JSON
    // text in the message.
    static const std::set<std::string> supported{"KHR_materials_unlit"};
    if (doc.contains("extensionsRequired")) {
        for (const auto& ext : doc["extensionsRequired"]) {
            if (!ext.is_string() || !supported.count(ext.get<std::string>())) {
                throw LoadError("required extension not supported: " + ext.dump());
            }
        }
    }
}

// Image callback handed to tinygltf. It decodes any format QImage recognises and stores tightly
// packed 8-bit RGBA with 4 components. texture() later insists on exactly this layout. Returning
// false, with a line added to err, fails the parse.
bool decodeImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
    QImage decoded;
    if (size <= 0 || !decoded.loadFromData(bytes, size)) {
        if (err)
            *err += "image could not be decoded\n";
        return false;
    }
    // After conversion every pixel takes 4 bytes, whatever the source format was.
    decoded = decoded.convertToFormat(QImage::Format_RGBA8888);
    image->width = decoded.width();
    image->height = decoded.height();
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.resize(size_t(decoded.width()) * decoded.height() * 4);
    // The copy takes width * 4 bytes from each scanline in turn and packs them without gaps; for
    // example, a 3-pixel-wide image gives 12 bytes per row.
    for (int y = 0; y < decoded.height(); ++y) {
        std::memcpy(image->image.data() + size_t(y) * decoded.width() * 4, decoded.constScanLine(y),
                    size_t(decoded.width()) * 4);
    }
    return true;
}

// File access is refused outright; the container check above already rejects any URI.
bool noFileExists(const std::string&, void*) {
    return false;
}
std::string noExpand(const std::string& path, void*) {
    return path;
}
// Any read request fails with a message, so a file reference that reached tinygltf still reads
// nothing.
bool noRead(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
    if (err)
        *err += "file access is not allowed\n";
    return false;
}
bool noWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err)
        *err += "file access is not allowed\n";
    return false;
}

// Turns a parsed tinygltf::Model into a scene graph. convert() checks limits, then builds nodes
// depth-first from the scene roots, caching materials and textures by index. After the tree is
// built it attaches skins and reads animations, because both resolve glTF node indices through
// m_nodes. The model is held by reference, and caches and m_visiting are never cleared between
// calls.
class Converter {
public:
    Converter(const tinygltf::Model& m, const GlbLimits& limits) : m_model(m), m_limits(limits) {}

    std::shared_ptr<Node> convert(std::vector<std::string>& warnings) {
        // Counts are checked before any conversion work. Image sizes come from the dimensions
        // decodeImage filled in, with negative values counted as zero.
        if (m_model.nodes.size() > m_limits.maxNodes)
            throw LoadError("too many nodes");
        if (m_model.animations.size() > m_limits.maxAnimations)
            throw LoadError("too many animations");
        for (const auto& image : m_model.images) {
            if (size_t(std::max(image.width, 0)) * size_t(std::max(image.height, 0)) >
                m_limits.maxImagePixels) {
                throw LoadError("image too large");
            }
        }
        // This must run before node(), which takes its names from m_names.
        nameAnimatedNodes();
        auto root = std::make_shared<Node>();
        std::vector<int> roots;
        // A negative defaultScene means the file names none, and scene 0 is used.
        const int sceneIndex = m_model.defaultScene >= 0 ? m_model.defaultScene : 0;
        if (!m_model.scenes.empty()) {
            if (sceneIndex >= int(m_model.scenes.size()))
                throw LoadError("default scene out of range");
            const auto& scene = m_model.scenes[sceneIndex];
            root->name = scene.name;
            roots = scene.nodes;
        } else {
            // No scene: every node that is nobody's child.
            std::set<int> children;
            // Example: node 0 with children [1, 2] and a lone node 3 give roots 0 and 3.
            for (const auto& n : m_model.nodes)
                children.insert(n.children.begin(), n.children.end());
            for (int i = 0; i < int(m_model.nodes.size()); ++i) {
                if (!children.count(i))
                    roots.push_back(i);
            }
        }
        for (int index : roots)
            root->add(node(index));
        // Skins come after the whole tree, because their joints may be any node and are found only
        // through m_nodes.
        bindSkins();
        readAnimations(warnings);
        return root;
    }

    std::vector<std::shared_ptr<AnimationClip>> takeAnimations() { return std::move(m_clips); }

private:
    // Builds node index and its subtree depth-first. m_visiting is never cleared, so a node
    // reached twice is refused rather than shared. That covers a cycle, two parents, or a root
    // listed twice.
    std::shared_ptr<Node> node(int index) {
        if (index < 0 || index >= int(m_model.nodes.size()))
            throw LoadError("node index out of range");
        if (!m_visiting.insert(index).second)
            throw LoadError("node graph has a cycle or a shared node");
        const auto& n = m_model.nodes[index];
        std::shared_ptr<Node> out;
        if (n.mesh >= 0) {
            // A mesh node becomes the Mesh itself, or a group of its parts, so the name and
            // transform below are set on that object.
            out = mesh(n.mesh);
        } else {
            out = std::make_shared<Node>();
        }
        out->name = nodeName(index);
        m_nodes[index] = out;
        if (n.skin >= 0) {
            if (n.skin >= int(m_model.skins.size()))
                throw LoadError("skin index out of range");
            // Only nodes with a mesh are recorded. A skin on a mesh-less node is range-checked and
            // then not used.
            if (n.mesh >= 0)
                m_skinned.emplace_back(out, n.skin);
        }
        // A 16-value matrix takes precedence over TRS and is split into position, rotation and
        // scale. TRS arrays of the wrong length leave Node's defaults in place.
        if (n.matrix.size() == 16) {
            Mat4 m;
            for (int i = 0; i < 16; ++i)
                m.m[i] = n.matrix[i];
            m.decompose(out->position, out->quaternion, out->scale);
        } else {
            if (n.translation.size() == 3)
                out->position = {n.translation[0], n.translation[1], n.translation[2]};
            if (n.rotation.size() == 4) {
                out->quaternion =
                    Quat{n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]}.normalized();
            }
            if (n.scale.size() == 3)
                out->scale = {n.scale[0], n.scale[1], n.scale[2]};
        }
        for (int child : n.children)
            out->add(node(child));
        return out;
    }

    // Primitives whose mode is neither triangles nor -1 are skipped and reported through
    // skippedModes(). A single remaining part is returned as is. Otherwise the parts, each named
    // after the mesh, go under a new group, which is empty if every primitive was skipped.
    std::shared_ptr<Node> mesh(int index) {
        // Negative indices do not reach here, because node() calls mesh() only when n.mesh >= 0.
        if (index >= int(m_model.meshes.size()))
            throw LoadError("mesh index out of range");
        const auto& m = m_model.meshes[index];
        std::vector<std::shared_ptr<Mesh>> parts;
        for (const auto& prim : m.primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                m_skippedModes = true;
                continue;
            }
            auto geo = geometryOf(prim);
            parts.push_back(std::make_shared<Mesh>(geo, materialOf(prim.material)));
        }
        if (parts.size() == 1)
            return parts.front();
        auto group = std::make_shared<Node>();
        for (auto& p : parts) {
            p->name = m.name;
            group->add(p);
        }
        return group;
    }

    // Bytes of an accessor, with every offset checked against its buffer view and buffer.
    struct View {
        // Left null when count is 0, so no element may be read then.
        const std::uint8_t* data = nullptr;
        size_t count = 0;
        // Byte distance between consecutive elements, never less than one element.
        size_t stride = 0;
        int componentType = 0;
        int components = 0;
        bool normalized = false;
    };

    // Validates the chain from accessor to buffer view to buffer and points at the first element.
    // Each bound is checked by subtracting from a known size rather than adding offsets, so large
    // values from the file cannot wrap size_t.
    View accessor(int index) const {
        if (index < 0 || index >= int(m_model.accessors.size()))
            throw LoadError("accessor index out of range");
        const auto& a = m_model.accessors[index];
        if (a.sparse.isSparse)
            throw LoadError("sparse accessors are not supported");
        if (a.bufferView < 0 || a.bufferView >= int(m_model.bufferViews.size())) {
            throw LoadError("accessor without a valid buffer view");
        }
        const auto& bv = m_model.bufferViews[a.bufferView];
        if (bv.buffer < 0 || bv.buffer >= int(m_model.buffers.size()))
            throw LoadError("buffer index out of range");
        const auto& buffer = m_model.buffers[bv.buffer].data;
        if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset) {
            throw LoadError("buffer view runs past its buffer");
        }
        const int comps = tinygltf::GetNumComponentsInType(a.type);
        const int compSize = tinygltf::GetComponentSizeInBytes(a.componentType);
        if (comps <= 0 || compSize <= 0)
            throw LoadError("accessor has an unknown type");
        const size_t element = size_t(comps) * size_t(compSize);
        // A zero byteStride means packed elements; for example, a float VEC3 gives 3 * 4 = 12
        // bytes.
        const size_t stride = bv.byteStride ? bv.byteStride : element;
        if (stride < element)
            throw LoadError("buffer view stride is smaller than its elements");
        View v;
        v.count = a.count;
        v.stride = stride;
        v.componentType = a.componentType;
        v.components = comps;
        v.normalized = a.normalized;
        if (a.count == 0)
            return v;
        if (a.byteOffset > bv.byteLength)
            throw LoadError("accessor runs past its buffer view");
        // Example: byteLength 100 and byteOffset 4 leave room 96. Elements of 12 bytes at stride
        // 16 allow count - 1 <= (96 - 12) / 16 = 5, so at most 6 elements.
        const size_t room = bv.byteLength - a.byteOffset;
        // (count - 1) * stride + element <= room, without overflow.
        if (element > room || (a.count - 1) > (room - element) / stride) {
            throw LoadError("accessor runs past its buffer view");
        }
        v.data = buffer.data() + bv.byteOffset + a.byteOffset;
        return v;
    }

    // Reads component c of element i as a double. memcpy is used because elements need not be
    // aligned. Normalised signed values are clamped at -1, since the most negative integer over
    // its maximum falls just below it, e.g. -128 / 127. Callers must keep i < count and c <
    // components.
    static double component(const View& v, size_t i, int c) {
        const std::uint8_t* p = v.data + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + c * 4, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return v.normalized ? p[c] / 255.0 : p[c];
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto s = static_cast<std::int8_t>(p[c]);
                return v.normalized ? std::max(s / 127.0, -1.0) : s;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s;
                std::memcpy(&s, p + c * 2, 2);
                return v.normalized ? s / 65535.0 : s;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t s;
                std::memcpy(&s, p + c * 2, 2);
                return v.normalized ? std::max(s / 32767.0, -1.0) : s;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t s;
                std::memcpy(&s, p + c * 4, 4);
                return s;
            }
            default:
                throw LoadError("accessor has an unknown component type");
        }
    }

    // Takes the first wantComponents of each element, so wider accessors are narrowed; for
    // example, a VEC4 COLOR_0 is read as three values. Returns count * wantComponents floats.
    std::vector<float> floats(int index, int wantComponents, const char* what) const {
        const View v = accessor(index);
        if (v.components < wantComponents)
            throw LoadError(std::string(what) + " has too few components");
        std::vector<float> out;
        out.reserve(v.count * wantComponents);
        for (size_t i = 0; i < v.count; ++i) {
            for (int c = 0; c < wantComponents; ++c)
                out.push_back(float(component(v, i, c)));
        }
        return out;
    }

    GeometryPtr geometryOf(const tinygltf::Primitive& prim) {
        auto g = std::make_shared<Geometry>();
        const auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end())
            throw LoadError("primitive without positions");
        // Integer and normalised positions are refused before reading. vertexCount() then comes
        // from these positions.
        if (accessor(pos->second).componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            throw LoadError("positions must be floats");
        }
        g->positions = floats(pos->second, 3, "POSITION");
        const size_t n = g->vertexCount();
        // An optional attribute must give exactly one element per position; an absent one leaves
        // its vector empty.
        auto optional = [&](const char* name, int comps, std::vector<float>& into) {
            const auto it = prim.attributes.find(name);
            if (it == prim.attributes.end())
                return;
            into = floats(it->second, comps, name);
            if (into.size() != n * comps)
                throw LoadError(std::string(name) + " count differs from POSITION");
        };
        optional("NORMAL", 3, g->normals);
        optional("TEXCOORD_0", 2, g->uvs);
        optional("COLOR_0", 3, g->colors);
        // The vertex limit is a running total across all primitives in the file.
        m_vertices += n;
        if (m_vertices > m_limits.maxVertices)
            throw LoadError("too many vertices");
        const auto joints = prim.attributes.find("JOINTS_0");
        const auto weights = prim.attributes.find("WEIGHTS_0");
        // For example, JOINTS_0 without WEIGHTS_0 gives false != true and is refused.
        if ((joints == prim.attributes.end()) != (weights == prim.attributes.end()))
            throw LoadError("JOINTS_0 and WEIGHTS_0 must come together");
        if (joints != prim.attributes.end()) {
            const View jv = accessor(joints->second);
            if (jv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                jv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                throw LoadError("JOINTS_0 must be unsigned bytes or shorts");
            }
            if (jv.normalized)
                throw LoadError("JOINTS_0 must not be normalized");
            // Joint indices are stored as floats; bindSkins later compares them with the skin's
            // joint count.
            g->skinIndices = floats(joints->second, 4, "JOINTS_0");
            g->skinWeights = floats(weights->second, 4, "WEIGHTS_0");
            if (g->skinIndices.size() != n * 4 || g->skinWeights.size() != n * 4)
                throw LoadError("skin attribute count differs from POSITION");
            // Weights that do not sum to 1 would scale the mesh; normalise them here.
            for (size_t v = 0; v < n; ++v) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) {
                    float& w = g->skinWeights[v * 4 + k];
                    if (!(w > 0))  // also catches NaN
                        w = 0;
                    sum += w;
                }
                for (int k = 0; k < 4; ++k) {
                    float& w = g->skinWeights[v * 4 + k];
                    // Example: weights (2, 1, 1, 0) sum to 4 and become (0.5, 0.25, 0.25, 0). When
                    // no weight is positive the result is (1, 0, 0, 0), tying the vertex wholly to
                    // its first joint.
                    w = sum > 0 ? w / sum : (k == 0 ? 1.0f : 0.0f);
                }
            }
        }
        if (prim.indices >= 0) {
            const View v = accessor(prim.indices);
            // Indices must be scalar integers, and each is checked against the vertex count, so
            // every stored index names an existing vertex.
            if (v.components != 1 || v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                throw LoadError("indices must be unsigned integers");
            }
            g->indices.reserve(v.count);
            for (size_t i = 0; i < v.count; ++i) {
                const double idx = component(v, i, 0);
                if (idx < 0 || idx >= double(n))
                    throw LoadError("index out of range of the vertices");
                g->indices.push_back(std::uint32_t(idx));
            }
            if (g->indices.size() % 3)
                throw LoadError("triangle index count is not a multiple of 3");
        } else if (n % 3) {
            throw LoadError("triangle vertex count is not a multiple of 3");
        }
        if (g->normals.empty())
            g->computeVertexNormals();
        return g;
    }

    // A negative index means no texture and gives null. The cache key is the pair (index, srgb),
    // so one texture used both as colour and as data becomes two Texture objects.
    std::shared_ptr<Texture> texture(int index, bool srgb) {
        if (index < 0)
            return nullptr;
        if (index >= int(m_model.textures.size()))
            throw LoadError("texture index out of range");
        const auto key = std::make_pair(index, srgb);
        if (auto it = m_textures.find(key); it != m_textures.end())
            return it->second;
        const auto& t = m_model.textures[index];
        if (t.source < 0 || t.source >= int(m_model.images.size()))
            throw LoadError("texture image out of range");
        const auto& img = m_model.images[t.source];
        // This is the exact layout decodeImage produces; anything else was not decoded by it.
        if (img.width <= 0 || img.height <= 0 || img.component != 4 || img.bits != 8 ||
            img.image.size() != size_t(img.width) * img.height * 4) {
            throw LoadError("texture image was not decoded");
        }
        auto tex = Texture::fromRgba(img.width, img.height, img.image);
        tex->srgb = srgb;
        tex->flipY = false;  // glTF puts uv (0, 0) at the top-left
        tex->wrapS = tex->wrapT = Texture::Wrap::Repeat;
        // Without a sampler, the texture keeps Repeat wrap and Texture's own filter and mipmap
        // defaults.
        if (t.sampler >= 0) {
            if (t.sampler >= int(m_model.samplers.size()))
                throw LoadError("sampler index out of range");
            const auto& s = m_model.samplers[t.sampler];
            auto wrap = [](int w) {
                return w == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE     ? Texture::Wrap::ClampToEdge
                       : w == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT ? Texture::Wrap::MirroredRepeat
                                                                    : Texture::Wrap::Repeat;
            };
            tex->wrapS = wrap(s.wrapS);
            tex->wrapT = wrap(s.wrapT);
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
                tex->magFilter = Texture::Filter::Nearest;
            // NEAREST or LINEAR minification, which have no mipmap part, turn mipmaps off. NEAREST
            // and NEAREST_MIPMAP_NEAREST also select nearest minification. Other values leave the
            // defaults.
            if (s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR) {
                tex->mipmaps = false;
            }
            if (s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST) {
                tex->minFilter = Texture::Filter::Nearest;
            }
        }
        m_textures.emplace(key, tex);
        return tex;
    }

    // Every primitive without a material shares one white standard material, made on first use.
    // Indexed materials are built once and cached.
    MaterialPtr materialOf(int index) {
        if (index < 0) {
            if (!m_defaultMaterial)
                m_defaultMaterial = Material::standard(Color{1, 1, 1});
            return m_defaultMaterial;
        }
        if (index >= int(m_model.materials.size()))
            throw LoadError("material index out of range");
        if (auto it = m_materials.find(index); it != m_materials.end())
            return it->second;
        const auto& src = m_model.materials[index];
        const auto& pbr = src.pbrMetallicRoughness;
        const bool unlit = src.extensions.count("KHR_materials_unlit") > 0;
        auto mat = std::make_shared<Material>(unlit ? ShadingModel::Unlit : ShadingModel::Standard);
        if (pbr.baseColorFactor.size() == 4) {
            mat->color = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2]};
            mat->opacity = pbr.baseColorFactor[3];
        }
        mat->metalness = pbr.metallicFactor;
        mat->roughness = pbr.roughnessFactor;
        // Colour and emissive maps are flagged sRGB. The metal-roughness map holds data, not
        // colour, so it is not.
        mat->map = texture(pbr.baseColorTexture.index, true);
        mat->metalRoughnessMap = texture(pbr.metallicRoughnessTexture.index, false);
        if (src.emissiveFactor.size() == 3) {
            mat->emissive = {src.emissiveFactor[0], src.emissiveFactor[1], src.emissiveFactor[2]};
        }
        mat->emissiveMap = texture(src.emissiveTexture.index, true);
        // BLEND makes the material transparent and stops depth writes. MASK keeps the alpha and
        // sets the cutoff. Any other mode forces opacity to 1, whatever the base colour's alpha.
        if (src.alphaMode == "BLEND") {
            mat->transparent = true;
            mat->depthWrite = false;
        } else if (src.alphaMode == "MASK") {
            mat->alphaCutoff = src.alphaCutoff;
        } else {
            mat->opacity = 1;
        }
        mat->side = src.doubleSided ? Side::Double : Side::Front;
        m_materials.emplace(index, mat);
        return mat;
    }

    // Animated nodes must be findable by name: give unnamed or same-named targets their own.
    void nameAnimatedNodes() {
        // Counts every node name, the empty name included. Example: if two nodes are named "arm"
        // and node 5 is one of them and animated, node 5 becomes "node5". A non-animated duplicate
        // keeps its name.
        std::map<std::string, int> uses;
        for (const auto& n : m_model.nodes)
            ++uses[n.name];
        for (const auto& a : m_model.animations) {
            for (const auto& c : a.channels) {
                const int t = c.target_node;
                if (t < 0 || t >= int(m_model.nodes.size()))
                    continue;
                const auto& name = m_model.nodes[t].name;
                if (name.empty() || uses[name] > 1)
                    m_names[t] = "node" + std::to_string(t);
            }
        }
    }
    // Uses the file's name when no rename was made; index must already be in range.
    std::string nodeName(int index) const {
        const auto it = m_names.find(index);
        return it != m_names.end() ? it->second : m_model.nodes[index].name;
    }

    // One Skin is made per skin index and shared by every node that uses it. Each mesh in a
    // skinned node's subtree that has skin attributes gets the skin. All of its joint indices must
    // be below the joint count; with 3 joints, for example, index 3 is refused.
    void bindSkins() {
        std::map<int, std::shared_ptr<Skin>> skins;
        for (auto& [node, skinIndex] : m_skinned) {
            auto& skin = skins[skinIndex];
            if (!skin)
                skin = makeSkin(skinIndex);
            node->traverse([&](Node& n) {
                if (n.kind() != Node::Kind::Mesh)
                    return;
                auto& mesh = static_cast<Mesh&>(n);
                const auto& g = *mesh.geometry;
                if (!g.skinned())
                    return;
                for (float j : g.skinIndices) {
                    if (j >= float(skin->joints.size()))
                        throw LoadError("vertex joint index out of range of its skin");
                }
                mesh.skin = skin;
            });
        }
    }

    // Joint count is capped by the smaller of the caller's limit and kMaxSkinJoints. Joints are
    // resolved through m_nodes, so each must belong to the loaded scene. Without inverse bind
    // matrices each joint gets Mat4{}, and matrices beyond the joint count are ignored.
    std::shared_ptr<Skin> makeSkin(int index) {
        const auto& s = m_model.skins[index];
        const int cap = std::min(m_limits.maxJoints, kMaxSkinJoints);
        if (s.joints.empty())
            throw LoadError("skin without joints");
        if (int(s.joints.size()) > cap)
            throw LoadError("skin has more than " + std::to_string(cap) + " joints");
        auto skin = std::make_shared<Skin>();
        for (int j : s.joints) {
            const auto it = m_nodes.find(j);
            if (it == m_nodes.end())
                throw LoadError("skin joint is not a node of the scene");
            skin->joints.push_back(it->second);
        }
        if (s.inverseBindMatrices >= 0) {
            const View v = accessor(s.inverseBindMatrices);
            if (v.components != 16 || v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                v.count < s.joints.size()) {
                throw LoadError("inverse bind matrices must be one float MAT4 per joint");
            }
            for (size_t i = 0; i < s.joints.size(); ++i) {
                Mat4 m;
                for (int c = 0; c < 16; ++c)
                    m.m[c] = component(v, i, c);
                skin->inverseBindMatrices.push_back(m);
            }
        } else {
            skin->inverseBindMatrices.assign(s.joints.size(), Mat4{});
        }
        return skin;
    }

    // Makes one clip per animation, named animation_<i> when unnamed, e.g. animation_0. Channels
    // with any path other than translation, rotation or scale are skipped under one shared
    // warning. Channels whose node is outside the loaded scene are dropped without a warning.
    // Track names follow the pattern nodeName + ".position", which is why nameAnimatedNodes makes
    // targets unique.
    void readAnimations(std::vector<std::string>& warnings) {
        size_t keys = 0;
        bool skippedWeights = false;
        for (size_t ai = 0; ai < m_model.animations.size(); ++ai) {
            const auto& a = m_model.animations[ai];
            auto clip = std::make_shared<AnimationClip>();
            clip->name = a.name.empty() ? "animation_" + std::to_string(ai) : a.name;
            for (const auto& c : a.channels) {
                if (c.target_node < 0 || c.target_node >= int(m_model.nodes.size()))
                    throw LoadError("animation channel without a valid node");
                if (c.sampler < 0 || c.sampler >= int(a.samplers.size()))
                    throw LoadError("animation sampler index out of range");
                KeyframeTrack track;
                if (c.target_path == "translation") {
                    track.kind = KeyframeTrack::Kind::Vector;
                    track.name = nodeName(c.target_node) + ".position";
                } else if (c.target_path == "rotation") {
                    track.kind = KeyframeTrack::Kind::Quaternion;
                    track.name = nodeName(c.target_node) + ".quaternion";
                } else if (c.target_path == "scale") {
                    track.kind = KeyframeTrack::Kind::Vector;
                    track.name = nodeName(c.target_node) + ".scale";
                } else {
                    skippedWeights = true;
                    continue;
                }
                if (!m_nodes.count(c.target_node))
                    continue;  // a node outside the loaded scene
                const auto& sampler = a.samplers[c.sampler];
                const View in = accessor(sampler.input);
                if (in.components != 1 || in.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
                    throw LoadError("animation times must be float scalars");
                const int size = track.valueSize();
                // CUBICSPLINE keeps only the key values and plays them with linear interpolation.
                // Any interpolation other than STEP becomes Linear.
                const bool cubic = sampler.interpolation == "CUBICSPLINE";
                track.interpolation = sampler.interpolation == "STEP"
                                          ? KeyframeTrack::Interpolation::Step
                                          : KeyframeTrack::Interpolation::Linear;
                const std::vector<float> times = floats(sampler.input, 1, "animation input");
                const std::vector<float> values = floats(sampler.output, size, "animation output");
                // The key limit counts across all tracks of all animations.
                keys += times.size();
                if (keys > m_limits.maxKeys)
                    throw LoadError("too many animation keys");
                const size_t perKey = cubic ? 3 : 1;
                // Example: cubic keys with 10 times need 10 * size * 3 values.
                if (values.size() != times.size() * size * perKey)
                    throw LoadError("animation output count differs from its input");
                double last = 0;
                for (size_t k = 0; k < times.size(); ++k) {
                    const double t = times[k];
                    if (!std::isfinite(t) || t < 0 || (k > 0 && t < last))
                        throw LoadError("animation times must be finite, non-negative, ascending");
                    last = t;
                    track.times.push_back(t);
                    // Cubic spline keys are (in-tangent, value, out-tangent): keep the value.
                    const size_t base = (k * perKey + (cubic ? 1 : 0)) * size;
                    // Example: with cubic keys, size 3 and key 2, base is (2 * 3 + 1) * 3 = 21,
                    // just after that key's in-tangent.
                    for (int v = 0; v < size; ++v)
                        track.values.push_back(values[base + v]);
                }
                clip->tracks.push_back(std::move(track));
            }
            clip->duration = AnimationClip::lengthOf(clip->tracks);
            m_clips.push_back(std::move(clip));
        }
        if (skippedWeights)
            warnings.push_back("morph-target weight animations are ignored");
    }

public:
    // Set once any primitive is skipped for its mode; loadGlb turns it into a warning.
    bool skippedModes() const { return m_skippedModes; }

private:
    const tinygltf::Model& m_model;
    const GlbLimits m_limits;
    std::map<int, std::string> m_names;
    // Every built node by glTF index, read by makeSkin and readAnimations.
    std::map<int, std::shared_ptr<Node>> m_nodes;
    // Pairs of mesh node and skin index gathered by node() and consumed by bindSkins().
    std::vector<std::pair<std::shared_ptr<Node>, int>> m_skinned;
    std::vector<std::shared_ptr<AnimationClip>> m_clips;
    size_t m_vertices = 0;
    // Every node index visited so far; it is never cleared.
    std::set<int> m_visiting;
    std::map<std::pair<int, bool>, std::shared_ptr<Texture>> m_textures;
    std::map<int, MaterialPtr> m_materials;
    MaterialPtr m_defaultMaterial;
    bool m_skippedModes = false;
};

}  // namespace

// Checks the size limit and the container, then parses with Qt image decoding and all file access
// refused, then converts. Any exception becomes result.error, with root and animations cleared.
// Warnings gathered before a failure stay in the result.
GltfLoadResult loadGlb(std::span<const std::uint8_t> bytes, const GlbLimits& limits) {
    GltfLoadResult result;
    try {
        if (bytes.size() > limits.maxBytes)
            throw LoadError("file too large");
        checkContainer(bytes);
        tinygltf::TinyGLTF parser;
        parser.SetImageLoader(&decodeImage, nullptr);
        parser.SetFsCallbacks({&noFileExists, &noExpand, &noRead, &noWrite, nullptr});
        tinygltf::Model model;
        std::string err, warn;
        const bool ok = parser.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                                    static_cast<unsigned int>(bytes.size()), "");
        if (!ok)
            throw LoadError(err.empty() ? "glTF could not be parsed" : err);
        // tinygltf's warnings arrive as one string and are kept as one entry.
        if (!warn.empty())
            result.warnings.push_back(warn);
        Converter converter(model, limits);
        result.root = converter.convert(result.warnings);
        result.animations = converter.takeAnimations();
        if (converter.skippedModes())
            result.warnings.push_back("non-triangle primitives are ignored");
    } catch (const std::exception& e) {
        result.root.reset();
        result.animations.clear();
        result.error = e.what();
    }
    return result;
}

GltfLoadResult loadGlbFile(const QString& path, const GlbLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GltfLoadResult r;
        r.error = "cannot open " + path.toStdString();
        return r;
    }
    // QFile's reported size is checked before reading, so an oversized file is refused without
    // being read. loadGlb checks the bytes actually read again.
    if (file.size() < 0 || std::uint64_t(file.size()) > limits.maxBytes) {
        GltfLoadResult r;
        r.error = "file too large";
        return r;
    }
    const QByteArray data = file.readAll();
    return loadGlb({reinterpret_cast<const std::uint8_t*>(data.constData()), size_t(data.size())},
                   limits);
}

}  // namespace vaylo::scene3d
