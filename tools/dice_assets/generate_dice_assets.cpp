// Generates the four die models and the three dice room pictures.
//
// A model's scene holds two nodes: "<kind>", the body (the collision shape of the kind at model
// scale, flat faces), and "<kind>_numbers", one textured square per face lying on it, whose
// picture tile is the face's value in the kind's face table (pips on the d6). The glyph picture
// is white on transparent, so the stage tints it with the label colour that suits each die.
#include "app/game/dice_environment.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/poses/die_numerals.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vaylo;

namespace {

// Each glyph tile is kTile pixels square, and the atlas is kColumns by kRows tiles (1024 by 512
// pixels). tileFor uses 26 of its 32 tiles.
constexpr int kTile = 128;
constexpr int kColumns = 8;
constexpr int kRows = 4;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 unit(V3 a) {
    return a * (1.0 / std::sqrt(dot(a, a)));
}

// Tile of a value: numbers 1..20 in tiles 0..19, d6 pips 1..6 in tiles 20..25.
int tileFor(DieKind kind, int value) {
    // Example: a d6 showing 3 takes tile 22 and a d20 showing 3 takes tile 2. The two ranges never
    // overlap because the d6 is the only kind sent to tiles 20 and up.
    return kind == DieKind::d6 ? 19 + value : value - 1;
}

// Every glyph is drawn in white on a transparent atlas, numerals first and then pip patterns, so
// only the alpha carries the shape.
QImage glyphAtlas() {
    QImage atlas(kTile * kColumns, kTile * kRows, QImage::Format_RGBA8888);
    atlas.fill(Qt::transparent);
    QPainter p(&atlas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Each numeral becomes a path filled by the white brush, and with NoPen no outline widens it.
    // The pixel size here only sets the measuring size, since every path is rescaled to its tile
    // below.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    // Every numeral as tall as the others; one too wide for its height is drawn narrower.
    const double height = kDieNumeralGlyphShare * kTile;
    for (int value = 1; value <= 20; ++value) {
        const int tile = value - 1;
        const QRectF cell((tile % kColumns) * kTile, (tile / kColumns) * kTile, kTile, kTile);
        QPainterPath path;
        path.addText(0, 0, font, QString::number(value));
        const QRectF ink = path.boundingRect();
        // scale makes the ink exactly `height` tall. squeeze drops below 1 only when the scaled
        // ink is wider than kDieNumeralWidestAspect times height. For example, ink half again too
        // wide gets a squeeze of 2/3, in x only.
        const double scale = height / ink.height();
        const double squeeze =
            std::min(1.0, kDieNumeralWidestAspect * height / (ink.width() * scale));
        // The transform applies these steps in reverse call order: the ink centre moves to the
        // origin, is scaled, then moves to the cell centre. That is what centres every numeral in
        // its tile.
        QTransform fit;
        fit.translate(cell.center().x(), cell.center().y());
        fit.scale(scale * squeeze, scale);
        fit.translate(-ink.center().x(), -ink.center().y());
        path = fit.map(path);
        p.drawPath(path);
        if (value == 6 || value == 9) {  // tells 6 from 9 whichever way the die lies
            // The bar is as wide as the glyph. It sits 0.09 of the glyph height below the glyph's
            // bottom and is 0.11 of that height thick.
            const QRectF glyph = path.boundingRect();
            p.drawRect(
                QRectF(glyph.left(), glyph.bottom() + 0.09 * height, glyph.width(), 0.11 * height));
        }
    }
    // Pip offsets are in units of 34 pixels from the tile centre, one list per value. For example,
    // value 4 puts pips at (±34, ±34).
    static const std::array<std::vector<std::pair<int, int>>, 6> pips{{
        {{0, 0}},
        {{-1, -1}, {1, 1}},
        {{-1, -1}, {0, 0}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
    }};
    for (int value = 1; value <= 6; ++value) {
        const int tile = 19 + value;
        const QRectF cell((tile % kColumns) * kTile, (tile / kColumns) * kTile, kTile, kTile);
        // The single pip of a 1 is drawn larger than the pips of the other values.
        const double r = value == 1 ? 17 : 12;
        for (const auto& [dx, dy] : pips[static_cast<std::size_t>(value - 1)])
            p.drawEllipse(cell.center() + QPointF(dx * 34, dy * 34), r, r);
    }
    return atlas;
}

struct Face {
    // The faces are built from these corners, and the body is triangulated as a fan from the first
    // one.
    std::vector<V3> vertices;  // counter-clockwise from outside
    V3 normal;
};

// Faces are built at unit scale. A box gets six squares from its half extent, and any other shape
// uses its index lists. Every face comes back wound outward with a unit normal.
std::vector<Face> facesOf(DieKind kind) {
    const DieShapeData shape = dieShapeData(kind, 1.0);
    std::vector<Face> faces;
    if (shape.type == DieShapeData::Type::box) {
        const double h = shape.halfExtent;
        const std::array<V3, 6> normals{
            {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
        for (const V3 n : normals) {
            // Two in-plane axes with u x v = n, so the corners run counter-clockwise.
            const V3 u = std::abs(n.y) > 0.5 ? V3{1, 0, 0} : V3{0, 1, 0};
            const V3 v = cross(n, u);
            Face f;
            f.normal = n;
            // The corners sit at (±1, ±1) along u and v, in units of h, on the plane h out along
            // n.
            for (auto [a, b] :
                 std::array<std::pair<int, int>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}})
                f.vertices.push_back(n * h + u * (a * h) + v * (b * h));
            // Make the winding agree with the normal.
            if (dot(cross(f.vertices[1] - f.vertices[0], f.vertices[2] - f.vertices[0]), n) < 0)
                std::reverse(f.vertices.begin(), f.vertices.end());
            faces.push_back(f);
        }
        return faces;
    }
    // Polyhedron faces take their normal from the first three corners. Taking the origin as inside
    // the die, the corner sum points toward the face. A normal against it therefore means
    // clockwise corners, and both the order and the normal are flipped.
    for (const auto& indices : shape.faces) {
        Face f;
        for (int i : indices) {
            const auto& v = shape.vertices[static_cast<std::size_t>(i)];
            f.vertices.push_back({v.x, v.y, v.z});
        }
        V3 n = cross(f.vertices[1] - f.vertices[0], f.vertices[2] - f.vertices[0]);
        V3 c;
        for (const auto& v : f.vertices)
            c = c + v;
        if (dot(n, c) < 0) {
            std::reverse(f.vertices.begin(), f.vertices.end());
            n = n * -1.0;
        }
        f.normal = unit(n);
        faces.push_back(f);
    }
    return faces;
}

// Returns the value whose table normal is closest to this face's normal. bestDot starts below any
// cosine, so the first entry always sets it. Below 0.999, roughly 2.6 degrees apart, the tool
// exits with status 1 rather than label a face wrongly.
int valueFor(DieKind kind, V3 normal) {
    int best = 0;
    double bestDot = -2;
    for (const auto& face : dieTopology(kind)) {
        const double d = dot(normal, {face.normal.x, face.normal.y, face.normal.z});
        if (d > bestDot)
            bestDot = d, best = face.value;
    }
    if (bestDot < 0.999) {
        std::fprintf(stderr, "%s: a face matches no face of the table (%.4f)\n",
                     dieName(kind).c_str(), bestDot);
        std::exit(1);
    }
    return best;
}

// Builds the single binary chunk of the GLB together with its glTF bufferViews and accessors. The
// returned numbers are positions in those arrays, and the JSON refers to them by those positions.
struct Buffers {
    std::vector<std::uint8_t> bin;
    nlohmann::json views = nlohmann::json::array();
    nlohmann::json accessors = nlohmann::json::array();

    int add(const void* data, std::size_t bytes, int target) {
        // Zero padding puts every view on a 4-byte boundary, which keeps float and 16-bit data
        // aligned as glTF expects.
        while (bin.size() % 4)
            bin.push_back(0);
        nlohmann::json view{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}};
        // A target of 0 leaves the field out, as for the image view.
        if (target)
            view["target"] = target;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), p, p + bytes);
        views.push_back(view);
        return static_cast<int>(views.size()) - 1;
    }
    int accessor(const std::vector<float>& data, int comps, const char* type, bool bounds) {
        // 34962 and 5126 are glTF's vertex-array target and 32-bit float type. count is in
        // elements, so 12 floats with comps 3 give 4.
        const int view = add(data.data(), data.size() * 4, 34962);
        nlohmann::json a{{"bufferView", view},
                         {"componentType", 5126},
                         {"count", data.size() / static_cast<std::size_t>(comps)},
                         {"type", type}};
        // glTF requires min and max on POSITION accessors, and only the positions here pass true.
        if (bounds) {
            // The starting bounds of ±1e30 mean the first value of each component replaces them.
            std::vector<float> lo(static_cast<std::size_t>(comps), 1e30f),
                hi(static_cast<std::size_t>(comps), -1e30f);
            for (std::size_t i = 0; i < data.size(); ++i) {
                auto c = i % static_cast<std::size_t>(comps);
                lo[c] = std::min(lo[c], data[i]);
                hi[c] = std::max(hi[c], data[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        accessors.push_back(a);
        return static_cast<int>(accessors.size()) - 1;
    }
    int indices(const std::vector<std::uint16_t>& data) {
        // 34963 and 5123 are glTF's index target and unsigned 16-bit type. The std::uint16_t casts
        // in buildModel therefore keep each mesh under 65536 vertices.
        const int view = add(data.data(), data.size() * 2, 34963);
        accessors.push_back({{"bufferView", view},
                             {"componentType", 5123},
                             {"count", data.size()},
                             {"type", "SCALAR"}});
        return static_cast<int>(accessors.size()) - 1;
    }
};

struct Geometry {
    // These are parallel per-vertex arrays. Body vertices keep uv 0, and their uvs are never
    // written out.
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint16_t> indices;
    void vertex(V3 p, V3 n, double u = 0, double v = 0) {
        positions.insert(positions.end(), {float(p.x), float(p.y), float(p.z)});
        normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
        uvs.insert(uvs.end(), {float(u), float(v)});
    }
};

// Each face adds its flat body polygon and one textured square showing its value. The two meshes,
// the atlas PNG and the glTF JSON are then packed into one binary GLB.
QByteArray buildModel(DieKind kind, const QByteArray& atlasPng) {
    const auto faces = facesOf(kind);
    Geometry body, numbers;
    for (const auto& f : faces) {
        // base is this face's first vertex index. Corners are not shared between faces, so each
        // keeps its face's flat normal. The fan (0, i, i+1) turns a pentagon into three triangles.
        const auto base = static_cast<std::uint16_t>(body.positions.size() / 3);
        for (const auto& v : f.vertices)
            body.vertex(v, f.normal);
        for (std::size_t i = 1; i + 1 < f.vertices.size(); ++i)
            body.indices.insert(body.indices.end(),
                                {base, std::uint16_t(base + i), std::uint16_t(base + i + 1)});

        // The face's square: centred on the face, as large as its inscribed circle allows,
        // its top towards the first corner (the d6 towards an edge), a hair above the face.
        V3 c;
        for (const auto& v : f.vertices)
            c = c + v;
        c = c * (1.0 / double(f.vertices.size()));
        // The inradius is the least distance from the centroid to any edge line. d is c − a with
        // its component along the edge removed.
        double inradius = 1e9;
        for (std::size_t i = 0; i < f.vertices.size(); ++i) {
            const V3 a = f.vertices[i], b = f.vertices[(i + 1) % f.vertices.size()];
            const V3 e = unit(b - a);
            const V3 d = (c - a) - e * dot(c - a, e);
            inradius = std::min(inradius, std::sqrt(dot(d, d)));
        }
        const double half = inradius * dieNumeralSquareShare(kind);
        V3 up = f.vertices[0] - c;
        // On the d6, up points at the first edge's midpoint instead of a corner, so the pip square
        // lines up with the face's edges.
        if (kind == DieKind::d6)
            up = (f.vertices[0] + f.vertices[1]) * 0.5 - c;
        // Up loses any part along the normal before it is normalised, so up, right and normal stay
        // perpendicular.
        up = unit(up - f.normal * dot(up, f.normal));
        const V3 right = cross(up, f.normal);
        // The lift is 1.2% of the inradius along the normal, so the square never shares a depth
        // with the body face beneath it.
        const V3 centre = c + f.normal * (inradius * 0.012);
        const int tile = tileFor(kind, valueFor(kind, f.normal));
        // This is the tile's uv rectangle, with v measured down from the image's top row. Tile 22
        // is column 6, row 2: u0 = 0.75, v0 = 0.5, du = 0.125, dv = 0.25.
        const double u0 = double(tile % kColumns) / kColumns, v0 = double(tile / kColumns) / kRows;
        const double du = 1.0 / kColumns, dv = 1.0 / kRows;
        const auto base2 = static_cast<std::uint16_t>(numbers.positions.size() / 3);
        // Corners paired with the tile so that, seen from outside, the glyph reads upright and
        // the right way round with its top towards `up`.
        numbers.vertex(centre - right * half - up * half, f.normal, u0, v0 + dv);
        numbers.vertex(centre + right * half - up * half, f.normal, u0 + du, v0 + dv);
        numbers.vertex(centre + right * half + up * half, f.normal, u0 + du, v0);
        numbers.vertex(centre - right * half + up * half, f.normal, u0, v0);
        // The two triangles (0,1,2) and (0,2,3) wind the same way round the normal as the body
        // face.
        numbers.indices.insert(numbers.indices.end(),
                               {base2, std::uint16_t(base2 + 1), std::uint16_t(base2 + 2), base2,
                                std::uint16_t(base2 + 2), std::uint16_t(base2 + 3)});
    }

    Buffers buffers;
    // Accessors are appended in the order positions, normals, uvs (numbers only), indices.
    // Material 0 is the body and material 1 the numbers, matching the materials array below.
    const auto primitive = [&](const Geometry& g, int material, bool uv) {
        nlohmann::json attributes{{"POSITION", buffers.accessor(g.positions, 3, "VEC3", true)},
                                  {"NORMAL", buffers.accessor(g.normals, 3, "VEC3", false)}};
        if (uv)
            attributes["TEXCOORD_0"] = buffers.accessor(g.uvs, 2, "VEC2", false);
        return nlohmann::json{{"attributes", attributes},
                              {"indices", buffers.indices(g.indices)},
                              {"material", material}};
    };
    const auto bodyPrimitive = primitive(body, 0, false);
    const auto numbersPrimitive = primitive(numbers, 1, true);
    // The atlas PNG is stored as a view of the same binary buffer after both meshes, so the GLB
    // needs no file beside it.
    const int imageView = buffers.add(atlasPng.constData(), std::size_t(atlasPng.size()), 0);
    const std::string name = dieName(kind);

    // BLEND on the numbers material lets the atlas alpha cut each glyph out of its square. The one
    // texture, sampler and image all refer to that atlas view.
    nlohmann::json gltf{
        {"asset", {{"version", "2.0"}, {"generator", "vaylo_generate_dice_assets"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, 1}}}}},
        {"nodes", {{{"name", name}, {"mesh", 0}}, {{"name", name + "_numbers"}, {"mesh", 1}}}},
        {"meshes",
         {{{"name", name}, {"primitives", {bodyPrimitive}}},
          {{"name", name + "_numbers"}, {"primitives", {numbersPrimitive}}}}},
        {"materials",
         {{{"name", name + "_body"},
           {"pbrMetallicRoughness",
            {{"baseColorFactor", {0.95, 0.94, 0.9, 1.0}},
             {"metallicFactor", 0.0},
             {"roughnessFactor", 0.45}}}},
          {{"name", name + "_numbers"},
           {"alphaMode", "BLEND"},
           {"pbrMetallicRoughness",
            {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
             {"baseColorTexture", {{"index", 0}}},
             {"metallicFactor", 0.0},
             {"roughnessFactor", 0.6}}}}}},
        {"textures", {{{"source", 0}, {"sampler", 0}}}},
        {"samplers", {{{"magFilter", 9729}, {"minFilter", 9987}}}},
        {"images", {{{"bufferView", imageView}, {"mimeType", "image/png"}}}},
        {"bufferViews", buffers.views},
        {"accessors", buffers.accessors},
    };
    // The binary chunk is padded with zeros and the JSON chunk with spaces, since GLB chunks must
    // be 4-byte multiples. byteLength counts the padded size.
    while (buffers.bin.size() % 4)
        buffers.bin.push_back(0);
    gltf["buffers"] = {{{"byteLength", buffers.bin.size()}}};

    std::string json = gltf.dump();
    while (json.size() % 4)
        json.push_back(' ');
    QByteArray out;
    const auto u32 = [&out](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    // The total is the 12-byte header plus, for each of the two chunks, an 8-byte chunk header and
    // its padded data.
    const std::uint32_t total =
        12 + 8 + std::uint32_t(json.size()) + 8 + std::uint32_t(buffers.bin.size());
    // The header is the magic, container version 2, then the total length; each chunk is its
    // length, its type, then its bytes.
    u32(0x46546C67);  // "glTF"
    u32(2);
    u32(total);
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    out.append(json.data(), qsizetype(json.size()));
    u32(std::uint32_t(buffers.bin.size()));
    u32(0x004E4942);  // "BIN"
    out.append(reinterpret_cast<const char*>(buffers.bin.data()), qsizetype(buffers.bin.size()));
    return out;
}

// A room picture: the room's own tones with a motif of its own, drawn from code.
QImage roomPicture(const DiceEnvironment& room) {
    // The radial glow runs from a lighter base at the centre to the deep colour at radius 620.
    // That radius lies beyond every corner, the farthest being about 583 pixels from the glow's
    // centre.
    QImage image(960, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromRgba(room.baseColor), deep = QColor::fromRgba(room.deepColor),
                 accent = QColor::fromRgba(room.accentColor);
    QRadialGradient glow(QPointF(480, 330), 620);
    glow.setColorAt(0, base.lighter(135));
    glow.setColorAt(0.55, base);
    glow.setColorAt(1, deep);
    p.fillRect(image.rect(), glow);
    // Any room id other than "table" and "street_cash" gets the grid motif.
    if (room.id == "table") {
        // Felt with a ring of gold stitching and a shaded oval.
        p.setPen(QPen(accent, 5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(480, 320), 380, 210);
        p.setPen(QPen(accent.darker(160), 2));
        p.drawEllipse(QPointF(480, 320), 350, 185);
        // A faint dark line every 6 rows gives 100 lines across the 600-pixel height.
        for (int i = 0; i < 600; i += 6)
            p.fillRect(0, i, 960, 1, QColor(0, 0, 0, 18));
    } else if (room.id == "street_cash") {
        // Night pavement: slabs, a lime glow from a shop sign and a kerb.
        p.setPen(QPen(QColor(0, 0, 0, 90), 3));
        // Starting at x = −200 lets the slanted slab lines reach the left part of the picture too.
        for (int x = -200; x < 960; x += 120)
            p.drawLine(x, 600, x + 260, 260);
        for (int y = 300; y < 600; y += 70)
            p.drawLine(0, y, 960, y);
        QRadialGradient sign(QPointF(760, 110), 260);
        QColor lime = accent;
        lime.setAlpha(120);
        sign.setColorAt(0, lime);
        sign.setColorAt(1, Qt::transparent);
        p.fillRect(image.rect(), sign);
        p.fillRect(QRectF(0, 250, 960, 14), QColor(0x5A, 0x5E, 0x62));
    } else {
        // Cyber grid receding to a horizon, with cyan columns of light.
        p.setPen(QPen(QColor(accent.red(), accent.green(), accent.blue(), 90), 2));
        // All 25 rays start at the horizon point (480, 240) and fan out toward the bottom edge.
        for (int i = 0; i <= 24; ++i) {
            const double x = -480 + i * 80;
            p.drawLine(QPointF(480, 240), QPointF(x + 480 + (x)*1.4, 600));
        }
        for (int k = 1; k < 9; ++k) {
            // Line depth grows with k squared, so gaps widen toward the viewer. k = 1 lands at
            // 245.6 and k = 8 exactly at the bottom edge, 600.
            const double y = 240 + 360 * (k * k) / 64.0;
            p.drawLine(QPointF(0, y), QPointF(960, y));
        }
        // Column positions, heights and alphas come from fixed multiples taken modulo, so every
        // run draws the same picture.
        for (int i = 0; i < 40; ++i) {
            const int x = (i * 97) % 960;
            const int h = 40 + (i * 53) % 160;
            p.fillRect(QRectF(x, 30 + (i * 37) % 160, 3, h),
                       QColor(accent.red(), accent.green(), accent.blue(), 40 + (i * 13) % 90));
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QGuiApplication exists, so no display is needed for the
    // fonts and painting below.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <source dir>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    root.mkpath(QStringLiteral("assets/dice3d"));
    root.mkpath(QStringLiteral("assets/dice_themes"));

    // The atlas is encoded once, and every model embeds the same PNG bytes.
    QByteArray atlasPng;
    {
        QBuffer buffer(&atlasPng);
        buffer.open(QIODevice::WriteOnly);
        glyphAtlas().save(&buffer, "PNG");
    }
    for (DieKind kind : kDieKinds) {
        QFile file(root.filePath(QString::fromStdString(dieModelAsset(kind))));
        // A file that cannot be opened or fully written stops the run with status 1. Models
        // already written stay on disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(buildModel(kind, atlasPng)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(file.fileName()));
    }
    for (const auto& room : diceEnvironments()) {
        const QString path = root.filePath(QString::fromStdString(room.asset));
        // The pictures are saved as WEBP at quality 82. A failed save also ends the run with
        // status 1 before any later room.
        if (!roomPicture(room).save(path, "WEBP", 82)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    return 0;
}
