// The racers' colours (body and steps) must tell the racers apart at phone size, also for players who see
// colours differently. Distances are CIE L*a*b* (1976) on sRGB; colour vision deficiencies are simulated with
// the full-severity matrices of Machado, Oliveira and Fernandes (2009) in linear RGB.
#include "content/GameContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Encoded(double c) {
    // The matrices can push a channel out of range. Pure green under protanopia gives a red of
    // 1.052583, cut to 1, and a blue of -0.048116, raised to 0.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// The matrices apply to linear light, so each colour is decoded first and encoded again
// afterwards, which lets Lab take the result like any other sRGB colour.
Rgb Seen(const Rgb& srgb, const Matrix& m) {
    const Rgb l{Linear(srgb[0]), Linear(srgb[1]), Linear(srgb[2])};
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = Encoded(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2]);
    return out;
}

// Dividing x and z by the white point brings white to about 1 on all three axes, so its lightness
// is 100 and its two colour axes are near 0. Black gives a lightness of 0.
Rgb Lab(const Rgb& srgb) {
    const double r = Linear(srgb[0]), g = Linear(srgb[1]), b = Linear(srgb[2]);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // Near black the cube root becomes too steep, so a straight line replaces it there.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Distance(const Rgb& a, const Rgb& b) {
    const Rgb p = Lab(a), q = Lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

TEST(RacerColoursTest, EveryPairOfRacersIsEasyToTellApart) {
    const content::Content c = content::LoadContent(content::DefaultContentDir());
    struct Racer {
        std::string name;
        Rgb colour;
    };
    std::vector<Racer> racers;
    for (const auto& r : c.enemies) racers.push_back({r.name, {r.color.r, r.color.g, r.color.b}});
    racers.push_back({"the player", {c.player.color.r, c.player.color.g, c.player.color.b}});
    ASSERT_GE(racers.size(), 6u);

    struct Vision {
        const char* name;
        Matrix matrix;
        double least;  // the smallest distance allowed between two racers
    };
    // The identity matrix sends normal vision through the same path as the rest. Its limit is
    // higher, 40 against 15, since the simulated deficiencies bring colours closer together.
    const Vision visions[] = {
        {"normal vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 40},
        {"protanopia",
         {{{0.152286, 1.052583, -0.204868},
           {0.114503, 0.786281, 0.099216},
           {-0.003882, -0.048116, 1.051998}}},
         15},
        {"deuteranopia",
         {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
         15},
        {"tritanopia",
         {{{1.255528, -0.076749, -0.178779},
           {-0.078411, 0.930809, 0.147602},
           {0.004733, 0.691367, 0.303900}}},
         15},
    };
    for (const Vision& v : visions)
        for (size_t i = 0; i < racers.size(); ++i)
            for (size_t j = i + 1; j < racers.size(); ++j)
                EXPECT_GE(Distance(Seen(racers[i].colour, v.matrix), Seen(racers[j].colour, v.matrix)),
                          v.least)
                    << racers[i].name << " and " << racers[j].name << " look alike with " << v.name;
}

}  // namespace
