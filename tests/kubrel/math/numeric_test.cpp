/*
 * Checks the rounding, angle, comparison and byte order helpers, the shape of the Timestamp text,
 * and the random generators. The generators are tied to std::rand: a test seeds it, computes the
 * expected value from its own draws, seeds it again and calls the helper. An additional or
 * reordered draw in a helper would therefore break these tests.
 */
#include "math/numeric.h"
#include "math/random.h"
#include "math/Timestamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

const double kPi = 3.14159265358979323846;

TEST(NumericTest, RoundToIntRoundsHalvesUp)
{
    EXPECT_EQ(round_to_int(2.5), 3);
    EXPECT_EQ(round_to_int(2.4999), 2);
    EXPECT_EQ(round_to_int(-0.5), 0);
    // Halves go towards positive infinity, whereas std::round would give -3 here.
    EXPECT_EQ(round_to_int(-2.5), -2);
    EXPECT_EQ(round_to_int(-2.51), -3);
}

TEST(NumericTest, Angles)
{
    // The shorter way round counts: 6.1 apart directly, but 2 * pi - 6.1 = 0.183 across zero.
    EXPECT_NEAR(circular_distance(0.1, 6.2, 2 * kPi), 0.1831853, 1e-6);
    EXPECT_NEAR(circular_distance(6.2, 0.1, 2 * kPi), 0.1831853, 1e-6);
    EXPECT_DOUBLE_EQ(circular_distance(1, 2, 10), 1);

    EXPECT_NEAR(wrap_angle(-0.5), 5.7831853, 1e-6);
    EXPECT_NEAR(wrap_angle(7), 0.7168147, 1e-6);
    // A full turn is kept and not reduced to 0, so results can include both ends of the range.
    EXPECT_EQ(wrap_angle(6.283185307179586), 6.283185307179586);
    EXPECT_EQ(wrap_angle(0), 0);

    // Arguments are x, then y. Unlike std::atan2, which gives pi and 0 for these two inputs, the
    // negative x axis yields -pi and the origin -pi / 2.
    EXPECT_DOUBLE_EQ(angle_2d(-1, 0), -kPi);
    EXPECT_DOUBLE_EQ(angle_2d(0, 0), -kPi / 2);
    EXPECT_DOUBLE_EQ(angle_2d(0, 1), kPi / 2);
    EXPECT_DOUBLE_EQ(angle_2d(-1, 1), 3 * kPi / 4);
    EXPECT_DOUBLE_EQ(angle_2d(-1, -1), -3 * kPi / 4);
    EXPECT_DOUBLE_EQ(angle_2d(1, -1), -kPi / 4);
}

TEST(NumericTest, CompareDoubles)
{
    double one = 1, two = 2, nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(compare_doubles(&one, &two), -1);
    EXPECT_EQ(compare_doubles(&two, &one), 1);
    EXPECT_EQ(compare_doubles(&two, &two), 0);
    // NaN gives 1 from either side, so the results form no consistent order once NaN is among the
    // values.
    EXPECT_EQ(compare_doubles(&nan, &one), 1);
    EXPECT_EQ(compare_doubles(&one, &nan), 1);
}

TEST(NumericTest, ByteSwaps)
{
    EXPECT_EQ(byte_swap_16(0x1234), 0x3412);
    double v = 1.0;  // 3f f0 00 .. 00
    // The byte checks assume a little-endian machine, where the swap moves 3f to the front.
    double swapped = byte_swap_double(v);
    unsigned char bytes[8];
    std::memcpy(bytes, &swapped, 8);
    EXPECT_EQ(bytes[0], 0x3f);
    EXPECT_EQ(bytes[1], 0xf0);
    double back = byte_swap_double(swapped);
    EXPECT_EQ(std::memcmp(&back, &v, 8), 0);
}

TEST(NumericTest, TimestampHasThirteenCharacters)
{
    Timestamp stamp;
    std::string text = stamp.to_string();
    ASSERT_EQ(text.size(), 13u);
    EXPECT_EQ(text[6], '_');
    std::ostringstream out;
    out << stamp;
    EXPECT_EQ(out.str(), text);
}

TEST(RandomTest, UniformStaysInItsRange)
{
    EXPECT_EQ(random_uniform(5, 5), 5);
    for (int i = 0; i < 1000; i++) {
        double v = random_uniform(-1, 2);
        EXPECT_GE(v, -1);
        EXPECT_LE(v, 2);
        // One of 32768 evenly spaced values.
        double step = (v + 1) / 3 * 32767;
        EXPECT_NEAR(step, std::round(step), 1e-6);
    }
}

TEST(RandomTest, SequenceFollowsRand)
{
    std::srand(17);
    int r = std::rand();
    std::srand(17);
    // This range returns the raw draw, reduced to 15 bits.
    EXPECT_EQ(random_uniform(0, 32767), r % 32768);

    // A normal deviate by the polar method from pairs of uniform draws: the
    // first pair inside the unit circle gives t * sqrt(-2 ln r / r), where t
    // is the pair's second value.
    for (unsigned seed : {1u, 3u, 99u}) {
        std::srand(seed);
        double s, t, r;
        do {
            s = -1 + 2 * ((std::rand() % 32768) / 32767.0);
            t = -1 + 2 * ((std::rand() % 32768) / 32767.0);
            r = s * s + t * t;
        } while (r > 1 || r == 0);
        // Seeding again replays the same draws. A single call per seed must match, so
        // random_gaussian cannot hand out a value saved from an earlier call.
        std::srand(seed);
        EXPECT_DOUBLE_EQ(random_gaussian(), t * std::sqrt(-2 * std::log(r) / r)) << seed;
    }
}

TEST(RandomTest, GaussianHasZeroMeanAndUnitVariance)
{
    std::srand(5);
    const int n = 20000;
    double sum = 0, squares = 0;
    for (int i = 0; i < n; i++) {
        double g = random_gaussian();
        sum += g;
        squares += g * g;
    }
    // The mean of 20000 draws has a standard error of about 0.007 and the variance about 0.01, so
    // the limits lie four to five errors out.
    EXPECT_NEAR(sum / n, 0, 0.03);
    EXPECT_NEAR(squares / n, 1, 0.05);
}

}  // namespace
