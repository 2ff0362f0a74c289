// Generates the quest actors' preview pictures: the 2D stage shows them while the 3D actors load
// or where the machine cannot draw 3D.
//
// Each picture is the actor's idle file posed at the start of its clip (the rigged file in its
// bind pose when there is no idle file), turned toward the other side of the stage as the 3D
// stage turns it (and mirrored where the stage mirrors it), lit by one key light and an ambient
// term, drawn with a depth buffer at twice the size and scaled down for smooth edges, on a
// transparent background. The figure stands on the bottom edge, centred.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "scene3d/animation.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"

using namespace vaylo::scene3d;

namespace {

constexpr int kSize = 256;  // the 2D stage shows them in a 124 px box, at up to 2x
constexpr int kSuper = 2;
constexpr double kMargin = 0.06;

struct Actor {
    const char* id;
    double yaw;   // as on the stage: heroes turn right, the foe left
    bool mirror;  // as on the stage
};

const Actor kActors[] = {
    {"map_seeker", 0.78, false},
    {"spark_sage_v2", 0.78, true},
    {"lantern_warden", 0.78, false},
    {"key_imp_v2", -0.78, false},
};

struct Triangle {
    Vec3 p[3];  // view space: x right, y up, z toward the viewer
    Color color;
};

Vec3 toView(const Vec3& w, double yaw, bool mirror) {
    // Turn about the vertical axis, then tilt a little so the camera looks down on the figure.
    const double x0 = mirror ? -w.x : w.x;
    const double c = std::cos(yaw), s = std::sin(yaw);
    const double x = c * x0 + s * w.z;
    const double z = -s * x0 + c * w.z;
    constexpr double tilt = 0.16;
    const double ct = std::cos(tilt), st = std::sin(tilt);
    return {x, ct * w.y - st * z, st * w.y + ct * z};
}

std::vector<Triangle> collect(Node& root, double yaw, bool mirror) {
    root.updateWorldMatrix(true, true);
    std::vector<Triangle> out;
    std::vector<Mat4> joints;
    root.traverse([&](Node& n) {
        if (n.kind() != Node::Kind::Mesh)
            return;
        auto& mesh = static_cast<Mesh&>(n);
        if (!mesh.geometry || mesh.materials.empty())
            return;
        const Geometry& g = *mesh.geometry;
        const bool skinned = mesh.skin && g.skinned();
        if (skinned)
            mesh.skin->computeJointMatrices(mesh.matrixWorld, joints);
        std::vector<Vec3> world(g.vertexCount());
        for (size_t i = 0; i < world.size(); ++i) {
            const Vec3 local =
                skinned ? skinnedPosition(g, i, joints)
                        : Vec3{g.positions[3 * i], g.positions[3 * i + 1], g.positions[3 * i + 2]};
            world[i] = toView(mesh.matrixWorld.transformPoint(local), yaw, mirror);
        }
        const size_t count = g.drawCount();
        auto materialAt = [&](size_t element) {
            for (const auto& group : g.groups) {
                if (element >= group.start && element < size_t(group.start) + group.count)
                    return mesh.materials[std::min<size_t>(group.materialIndex,
                                                           mesh.materials.size() - 1)];
            }
            return mesh.materials.front();
        };
        for (size_t e = 0; e + 2 < count; e += 3) {
            Triangle t;
            for (int k = 0; k < 3; ++k)
                t.p[k] = world[g.indices.empty() ? e + k : g.indices[e + k]];
            const auto& material = materialAt(e);
            t.color = material ? material->color : Color{1, 1, 1};
            out.push_back(t);
        }
    });
    return out;
}

QImage render(const std::vector<Triangle>& triangles) {
    const int size = kSize * kSuper;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& t : triangles) {
        for (const auto& p : t.p) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const double span = std::max(maxX - minX, maxY - minY);
    const double scale = size * (1 - 2 * kMargin) / span;
    const double offsetX = size / 2.0 - scale * (minX + maxX) / 2;
    const double bottom = size * (1 - kMargin / 2);

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    std::vector<double> depth(size_t(size) * size, -std::numeric_limits<double>::infinity());
    const Vec3 light = Vec3{-0.45, 0.7, 0.75}.normalized();
    for (const auto& t : triangles) {
        Vec3 n = (t.p[1] - t.p[0]).cross(t.p[2] - t.p[0]);
        if (n.length() < 1e-12)
            continue;
        n = n.normalized();
        if (n.z < 0)
            n = n * -1.0;  // drawn double-sided, like the stage's materials
        const double shade = 0.42 + 0.68 * std::max(0.0, n.dot(light));
        auto channel = [&](double linear) {
            return std::clamp(
                int(std::lround(255 * Color::linearToSrgb(std::clamp(linear * shade, 0.0, 1.0)))),
                0, 255);
        };
        const QRgb rgb = qRgba(channel(t.color.r), channel(t.color.g), channel(t.color.b), 255);
        double sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            sx[k] = offsetX + scale * t.p[k].x;
            sy[k] = bottom - scale * (t.p[k].y - minY);
        }
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::abs(area) < 1e-12)
            continue;
        const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(size - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(size - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double w0 =
                    ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const double w1 =
                    ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const double z = w0 * t.p[0].z + w1 * t.p[1].z + w2 * t.p[2].z;
                double& d = depth[size_t(y) * size + x];
                if (z <= d)
                    continue;
                d = z;
                image.setPixel(x, y, rgb);
            }
        }
    }
    return image.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <source dir>\n", argv[0]);
        return 2;
    }
    const QString meshy = QString::fromLocal8Bit(argv[1]) + "/assets/quest_roll/meshy/";
    QDir().mkpath(meshy + "refine");
    int failures = 0;
    for (const Actor& actor : kActors) {
        const QString id = QString::fromLatin1(actor.id);
        GltfLoadResult model = loadGlbFile(meshy + "animations/" + id + "_idle.glb");
        if (!model)
            model = loadGlbFile(meshy + "rigged/" + id + ".glb");
        if (!model) {
            std::fprintf(stderr, "%s: %s\n", actor.id, model.error.c_str());
            ++failures;
            continue;
        }
        if (!model.animations.empty()) {
            AnimationMixer mixer(model.root);
            mixer.clipAction(model.animations.front()).play();
            mixer.update(0);
        }
        const QImage picture = render(collect(*model.root, actor.yaw, actor.mirror));
        const QString out = meshy + "refine/" + id + "_alpha.png";
        if (!picture.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            ++failures;
            continue;
        }
        std::printf("wrote %s\n", qPrintable(out));
    }
    return failures == 0 ? 0 : 1;
}
