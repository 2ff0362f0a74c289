#include "toolkit/ui/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vaylo {
namespace {

struct CurveRow {
    Curve curve;
    const char* name;
    std::vector<double> expected;  // at t = 0.1, 0.25, 0.5, 0.75, 0.9
};

// Reference values from an independent bisection of x(s) = t to full double precision.
TEST(Easing, NamedCurvesMatchTheirBezierDefinitions) {
    const std::vector<double> ts = {0.1, 0.25, 0.5, 0.75, 0.9};
    const std::vector<CurveRow> rows = {
        {Curve::easeIn, "easeIn", {0.017027, 0.093465, 0.315357, 0.621862, 0.839428}},
        {Curve::easeOut, "easeOut", {0.160572, 0.378138, 0.684643, 0.906535, 0.982973}},
        {Curve::easeInOut, "easeInOut", {0.019722, 0.129162, 0.5, 0.870838, 0.980278}},
        {Curve::easeOutCubic, "easeOutCubic", {0.275687, 0.6003, 0.875094, 0.976024, 0.996627}},
        {Curve::easeInOutCubic,
         "easeInOutCubic",
         {0.015822, 0.08723, 0.516875, 0.931268, 0.991323}},
        {Curve::easeOutQuart, "easeOutQuart", {0.388166, 0.698243, 0.914569, 0.985257, 0.998069}},
        {Curve::easeOutBack, "easeOutBack", {0.448261, 0.846681, 1.067553, 1.075875, 1.036928}},
        {Curve::linear, "linear", {0.1, 0.25, 0.5, 0.75, 0.9}},
    };
    for (const CurveRow& row : rows) {
        for (size_t i = 0; i < ts.size(); ++i)
            EXPECT_NEAR(transformCurve(row.curve, ts[i]), row.expected[i], 1e-6)
                << row.name << " at " << ts[i];
        EXPECT_EQ(transformCurve(row.curve, 0.0), 0.0) << row.name;
        EXPECT_EQ(transformCurve(row.curve, 1.0), 1.0) << row.name;
        EXPECT_EQ(transformCurve(row.curve, -0.5), 0.0) << row.name << " clamps below";
        EXPECT_EQ(transformCurve(row.curve, 1.5), 1.0) << row.name << " clamps above";
    }
}

TEST(Easing, SolvesNearFlatSlopes) {
    // ease-out has x'(0) = 0 at the start and ease-in has x'(1) = 0 at the end; mirror
    // symmetry between them must hold right up to the ends.
    for (double t : {1e-6, 1e-4, 0.01, 0.99, 0.9999, 1 - 1e-6})
        EXPECT_NEAR(transformCurve(Curve::easeOut, t), 1.0 - transformCurve(Curve::easeIn, 1.0 - t),
                    1e-7)
            << t;
}

TEST(Easing, ElasticOutFollowsItsFormula) {
    // 2^(-10t) sin((t - 0.1) 2pi / 0.4) + 1, worked by hand.
    EXPECT_NEAR(elasticOut(0.5), 1.0, 1e-12);  // sin(2 pi) = 0
    EXPECT_NEAR(elasticOut(0.25), 1.0 + std::pow(2.0, -2.5) * std::sin(0.75 * M_PI), 1e-12);
    EXPECT_NEAR(elasticOut(0.1), 1.0, 1e-12);         // sin(0) = 0
    EXPECT_NEAR(elasticOut(0.2), 1.0 + 0.25, 1e-12);  // 2^-2 sin(pi/2)
    EXPECT_EQ(elasticOut(0.0), 0.0);
    EXPECT_EQ(elasticOut(1.0), 1.0);
    EXPECT_EQ(transformCurve(Curve::elasticOut, 0.2), elasticOut(0.2));
}

}  // namespace
}  // namespace vaylo
