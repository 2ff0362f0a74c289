/*
 * Tests the glTF binary loader on a model built in memory. The first test checks that the node
 * tree, transforms, geometry, material factors and the embedded PNG with its sampler arrive in the
 * scene, and that a clone shares the geometry. A table of cases then spoils either the model's
 * JSON or its finished bytes, one way each, and expects every load to fail with a message. The
 * last tests cover the unlit extension with blend mode, and a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"
#include "tests/scene3d/glb_builder.h"

using namespace vaylo::scene3d;
using nlohmann::json;
using vaylo::scene3d::testing::Glb;

namespace {

// A small model: root "Hand" with child "ThumbPivot" turned about z, holding a textured
// triangle named "CoinRoot".
Glb sampleModel() {
    Glb g;
    g.doc["asset"] = {{"version", "2.0"}};
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    const std::uint16_t indices[] = {0, 1, 2};
    // 5126 is float and 5123 is unsigned short in glTF. Positions also get min and max bounds
    // next.
    const int pos = g.addAccessor(g.addView(positions, sizeof positions), 5126, 3, "VEC3");
    g.doc["accessors"][pos]["min"] = {0, 0, 0};
    g.doc["accessors"][pos]["max"] = {1, 1, 0};
    // Three UV pairs, one for each vertex.
    const int uv = g.addAccessor(g.addView(uvs, sizeof uvs), 5126, 3, "VEC2");
    const int idx = g.addAccessor(g.addView(indices, sizeof indices), 5123, 3, "SCALAR");

    // A 2x1 image: a red pixel, then a blue one. The later byte checks use this order to show that
    // rows are not flipped.
    QImage img(2, 1, QImage::Format_RGBA8888);
    img.setPixelColor(0, 0, QColor(255, 0, 0));
    img.setPixelColor(1, 0, QColor(0, 0, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    const int imageView = g.addView(png.constData(), size_t(png.size()));
    g.doc["images"] = json::array({{{"bufferView", imageView}, {"mimeType", "image/png"}}});
    // Nearest magnification and clamp-to-edge wrapping on S. wrapT is left out, so the loader's
    // default of repeat is what gets tested.
    g.doc["samplers"] = json::array({{{"magFilter", 9728}, {"wrapS", 33071}}});
    g.doc["textures"] = json::array({{{"source", 0}, {"sampler", 0}}});
    g.doc["materials"] = json::array({{{"name", "coin"},
                                       {"pbrMetallicRoughness",
                                        {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}},
                                         {"metallicFactor", 0.8},
                                         {"roughnessFactor", 0.3},
                                         {"baseColorTexture", {{"index", 0}}}}},
                                       {"doubleSided", true}}});
    g.doc["meshes"] = json::array(
        {{{"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"TEXCOORD_0", uv}}},
                                       {"indices", idx},
                                       {"material", 0}}})}}});
    // The quaternion (0, 0, s, s) is a quarter turn about z.
    const double s = std::sqrt(0.5);
    g.doc["nodes"] =
        json::array({{{"name", "Hand"}, {"children", {1}}, {"translation", {1, 2, 3}}},
                     {{"name", "ThumbPivot"}, {"children", {2}}, {"rotation", {0, 0, s, s}}},
                     {{"name", "CoinRoot"}, {"mesh", 0}, {"scale", {2, 2, 2}}}});
    g.doc["scenes"] = json::array({{{"nodes", {0}}}});
    g.doc["scene"] = 0;
    return g;
}

}  // namespace

TEST(GltfLoader, LoadsNodesMeshesMaterialsAndTextures) {
    const auto bytes = sampleModel().bytes();
    const GltfLoadResult r = loadGlb(bytes);
    // On failure the loader's error text is printed.
    ASSERT_TRUE(r) << r.error;
    Node* hand = r.root->findByName("Hand");
    Node* pivot = r.root->findByName("ThumbPivot");
    auto* coin = r.root->findByName<Mesh>("CoinRoot");
    ASSERT_TRUE(hand && pivot && coin);
    EXPECT_EQ(coin->parent(), pivot);
    // The quaternion must come out as a Euler z angle of pi/2.
    EXPECT_NEAR(pivot->rotation().z, kPi / 2, 1e-6);
    // (1, 0, 0) of the coin: scaled by 2, turned a quarter about z, moved by the hand.
    coin->updateWorldMatrix(true, false);
    // Scaling (1, 0, 0) by 2 gives (2, 0, 0). The quarter turn gives (0, 2, 0), and adding (1, 2,
    // 3) gives (1, 4, 3).
    const Vec3 p = coin->matrixWorld.transformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 4, 1e-6);
    EXPECT_NEAR(p.z, 3, 1e-6);

    ASSERT_TRUE(coin->geometry);
    EXPECT_EQ(coin->geometry->vertexCount(), 3u);
    EXPECT_EQ(coin->geometry->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(coin->geometry->normals.size(), 9u);  // computed: none in the file
    // The triangle (0,0,0), (1,0,0), (0,1,0) winds counterclockwise in the xy plane, so the first
    // normal's z component is 1.
    EXPECT_FLOAT_EQ(coin->geometry->normals[2], 1.0f);

    const Material* m = coin->material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->model, ShadingModel::Standard);
    EXPECT_DOUBLE_EQ(m->color.g, 0.25);  // factors are linear already
    EXPECT_DOUBLE_EQ(m->metalness, 0.8);
    EXPECT_EQ(m->side, Side::Double);
    ASSERT_TRUE(m->map);
    EXPECT_EQ(m->map->width(), 2);
    // Pixels are 4 bytes each, so byte 6 is the blue channel of the second pixel.
    EXPECT_EQ(m->map->pixels()[0], 255);  // red first
    EXPECT_EQ(m->map->pixels()[6], 255);  // then blue
    EXPECT_FALSE(m->map->flipY);
    EXPECT_TRUE(m->map->srgb);
    EXPECT_EQ(m->map->magFilter, Texture::Filter::Nearest);
    EXPECT_EQ(m->map->wrapS, Texture::Wrap::ClampToEdge);
    EXPECT_EQ(m->map->wrapT, Texture::Wrap::Repeat);

    // A deep clone of the loaded tree keeps the lookups working and shares the mesh data.
    auto copy = r.root->clone();
    auto* copiedCoin = copy->findByName<Mesh>("CoinRoot");
    ASSERT_NE(copiedCoin, nullptr);
    // The same geometry pointer shows that the clone shares the mesh data rather than copying it.
    EXPECT_EQ(copiedCoin->geometry, coin->geometry);
}

TEST(GltfLoader, RefusesUnsafeOrBrokenFiles) {
    struct Case {
        const char* name;
        std::function<void(Glb&)> spoil;
        std::function<void(std::vector<std::uint8_t>&)> spoilBytes;
    };
    // Each case sets spoil to change the JSON before serializing, or spoilBytes to change the
    // finished container.
    const Case cases[] = {
        {"external buffer file",
         [](Glb& g) {
             // Setting "buffers" here stops bytes() from adding the embedded buffer.
             g.doc["buffers"] =
                 json::array({{{"byteLength", g.bin.size()}, {"uri", "../../secret.bin"}}});
         },
         nullptr},
        {"data URI buffer",
         [](Glb& g) {
             g.doc["buffers"] = json::array(
                 {{{"byteLength", 4}, {"uri", "data:application/octet-stream;base64,AAAAAA=="}}});
         },
         nullptr},
        {"external image",
         [](Glb& g) {
             g.doc["images"][0] = {{"uri", "/etc/passwd"}};
         },
         nullptr},
        {"second buffer",
         [](Glb& g) {
             g.doc["buffers"] = json::array({{{"byteLength", g.bin.size()}}, {{"byteLength", 4}}});
         },
         nullptr},
        {"accessor past its view", [](Glb& g) { g.doc["accessors"][0]["count"] = 4; }, nullptr},
        {"accessor offset past its view",
         [](Glb& g) { g.doc["accessors"][0]["byteOffset"] = 1000000; }, nullptr},
        {"view past the buffer", [](Glb& g) { g.doc["bufferViews"][0]["byteLength"] = 100000; },
         nullptr},
        {"huge count overflowing the check",
         [](Glb& g) { g.doc["accessors"][0]["count"] = 4611686018427387904ull; }, nullptr},
        {"index beyond the vertices",
         [](Glb& g) {
             const std::uint16_t bad[] = {0, 1, 7};
             // Index 7 points past the three vertices.
             g.doc["accessors"][2]["bufferView"] = g.addView(bad, sizeof bad);
         },
         nullptr},
        {"node cycle", [](Glb& g) { g.doc["nodes"][2]["children"] = {0}; }, nullptr},
        {"node out of range", [](Glb& g) { g.doc["nodes"][0]["children"] = {9}; }, nullptr},
        {"material out of range",
         [](Glb& g) { g.doc["meshes"][0]["primitives"][0]["material"] = 5; }, nullptr},
        {"required extension",
         [](Glb& g) { g.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }, nullptr},
        {"bad magic", nullptr, [](std::vector<std::uint8_t>& b) { b[0] = 'x'; }},
        {"length mismatch", nullptr, [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"truncated", nullptr, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 8); }},
        {"JSON chunk too long", nullptr,
         [](std::vector<std::uint8_t>& b) {
             // Bytes 12 and 13 are the low bytes of the JSON chunk's length, which then claims
             // more than the file holds.
             b[12] = 0xFF;
             b[13] = 0xFF;
         }},
        {"empty", nullptr, [](std::vector<std::uint8_t>& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh model, so no spoil leaks into the next case.
        Glb g = sampleModel();
        if (c.spoil)
            c.spoil(g);
        auto bytes = g.bytes();
        if (c.spoilBytes)
            c.spoilBytes(bytes);
        const GltfLoadResult r = loadGlb(bytes);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(GltfLoader, UnlitExtensionAndBlendModeMapOntoMaterials) {
    Glb g = sampleModel();
    g.doc["materials"][0]["extensions"] = {{"KHR_materials_unlit", json::object()}};
    g.doc["materials"][0]["alphaMode"] = "BLEND";
    // An alpha of 0.4 must become the material's opacity.
    g.doc["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = {1, 1, 1, 0.4};
    const GltfLoadResult r = loadGlb(g.bytes());
    ASSERT_TRUE(r) << r.error;
    const Material* m = r.root->findByName<Mesh>("CoinRoot")->material();
    EXPECT_EQ(m->model, ShadingModel::Unlit);
    EXPECT_TRUE(m->transparent);
    EXPECT_FALSE(m->depthWrite);
    EXPECT_DOUBLE_EQ(m->opacity, 0.4);
}

TEST(GltfLoader, MissingFileIsAnError) {
    const GltfLoadResult r = loadGlbFile("/nonexistent/model.glb");
    EXPECT_FALSE(r);
    // The message must say the file could not be opened, not only that loading failed.
    EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}
