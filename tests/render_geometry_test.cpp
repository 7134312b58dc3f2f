// Trig tables, the rotation matrix, rotation and projection of vertices, the
// angle triple shared with the retrace thread, and scene object allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "platform/runtime_error.h"
#include "tests/fixtures.h"
#include "tests/render_support.h"

namespace {

// Array allocations in this program can be made to fail, to see the
// run-time's heap-overflow report.
std::atomic<bool> FailArrayAllocations{false};

}  // namespace

// Replacing the global array operators affects the whole test program, and they must stand outside
// the unnamed namespace to count as replacements. This throwing form ignores FailArrayAllocations,
// so plain new[] still works while failure is switched on. A size of 0 becomes 1 so that malloc
// can't answer an empty request with null.
void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The form that reports failure by returning null is the only one that obeys the flag.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (FailArrayAllocations) return nullptr;
  return std::malloc(size ? size : 1);
}
// Memory from the operators above comes from malloc, so every array delete, sized and nothrow
// forms included, has to end in free.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    // With 740 here, the projection divisor is the rotated Z plus 740: a Z of -9 divides by 731.
    TransformState.CameraDistance = 740;
  }
  // Cleared here rather than in the test that sets it, so a test that stops early can't leave
  // later allocations failing.
  void TearDown() override { FailArrayAllocations = false; }

  // Goes through the published angles as a frame does, then returns a copy. The matrix also stays
  // in TransformState, which is why some tests call this and drop the result before rotating.
  static std::array<int16_t, 9> MatrixFor(int alpha, int beta, int gamma) {
    PublishAngleTriple(
        {static_cast<int16_t>(alpha), static_cast<int16_t>(beta), static_cast<int16_t>(gamma)});
    BuildRotationMatrix();
    std::array<int16_t, 9> m;
    std::copy(TransformState.Matrix, TransformState.Matrix + 9, m.begin());
    return m;
  }
  // Rotates one vertex with the matrix already in TransformState. Source and Target point at this
  // call's own p and out, so they are stale once it returns; a test that goes on to project must
  // first set its own Target and Count.
  static ScreenVertex Rotate(Vertex3 p) {
    ScreenVertex out{};
    TransformState.Source = &p;
    TransformState.Target = &out;
    TransformState.Count = 1;
    RotateVertices();
    return out;
  }
};

TEST_F(Geometry, TrigTablesHoldTheTellingRows) {
  // Zeroed first, so that the sine values checked below can only come from BuildTrigTables.
  std::fill(std::begin(SineTable), std::end(SineTable), 0);
  BuildTrigTables();
  struct Row {
    int I, Sine, Cosine;
  };
  // A full turn is 1024 entries and full scale is 32767, rounded to nearest: entry 64 is 22.5
  // degrees, where the cosine 0.92388 x 32767 = 30272.8 is stored as 30273.
  const Row rows[] = {{0, 0, 32767},   {1, 201, 32766},  {64, 12539, 30273}, {128, 23170, 23170},
                      {256, 32767, 0}, {512, 0, -32767}, {768, -32767, 0},   {1023, -201, 32766}};
  for (const Row& r : rows) {
    EXPECT_EQ(SineTable[r.I], r.Sine) << "entry " << r.I;
    EXPECT_EQ(CosineTable[r.I], r.Cosine) << "entry " << r.I;
  }
  for (int i = 0; i < 1024; ++i) {
    EXPECT_EQ(CosineTable[i], SineTable[(i + 256) % 1024]) << "entry " << i;
    EXPECT_LE(std::abs(SineTable[i]), 32767);
  }
}

TEST_F(Geometry, MatrixAtRestAtAQuarterTurnAndAtAnEighth) {
  // The diagonal is 32766, not 32767, because the product of two full-scale values is divided by
  // 32768: 32767 x 32767 / 32768 is just above 32766 and truncates.
  EXPECT_EQ(MatrixFor(0, 0, 0), (std::array<int16_t, 9>{32766, 0, 0, 0, 32766, 0, 0, 0, 32766}));
  EXPECT_EQ(MatrixFor(256, 0, 0), (std::array<int16_t, 9>{0, -32766, 0, 32766, 0, 0, 0, 0, 32766}));
  // 23170 x 32767 / 32768 truncates to 23169 on both signs.
  EXPECT_EQ(MatrixFor(128, 0, 0),
            (std::array<int16_t, 9>{23169, -23169, 0, 23169, 23169, 0, 0, 0, 32766}));
  // A quarter turn about y: M[0][2] is -sin beta with no division.
  EXPECT_EQ(MatrixFor(0, 256, 0)[2], -32767);
  // Angles take their ten bits only.
  EXPECT_EQ(MatrixFor(1024 + 256, 0, 0), MatrixFor(256, 0, 0));
}

TEST_F(Geometry, MatrixEntriesFollowTheNestedTruncatingProducts) {
  const int alpha = 37, beta = 901, gamma = 600;
  auto m = MatrixFor(alpha, beta, gamma);
  long long sa = SineTable[alpha], ca = CosineTable[alpha], sb = SineTable[beta],
            cb = CosineTable[beta], sg = SineTable[gamma], cg = CosineTable[gamma];
  // These inner products are truncated before they enter the next product, while each outer sum
  // below is divided only once. Dividing the terms separately, or shifting instead of dividing,
  // can move an entry by one.
  long long casb = ca * sb / 32768, sasb = sa * sb / 32768;
  const long long want[9] = {ca * cb / 32768,
                             -sa * cb / 32768,
                             -sb,
                             (sa * cg - sg * casb) / 32768,
                             (ca * cg + sg * sasb) / 32768,
                             -cb * sg / 32768,
                             (sa * sg + cg * casb) / 32768,
                             (ca * sg - cg * sasb) / 32768,
                             cb * cg / 32768};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(m[k], want[k]) << "entry " << k;
}

TEST_F(Geometry, RotationFloorsAndProjectionTruncates) {
  MatrixFor(0, 0, 0);
  // The upper half of 1320 x 32766 is 659, and 659 >> 3 is 82. For -1320 the upper half floors to
  // -660, and -660 >> 3 floors again to -83, so mirrored points are not mirrored exactly.
  ScreenVertex right = Rotate({1320, 0, -140});
  ScreenVertex left = Rotate({-1320, 0, -140});
  EXPECT_EQ((std::array<int16_t, 3>{right.X, right.Y, right.Z}),
            (std::array<int16_t, 3>{82, 0, -9}));
  EXPECT_EQ((std::array<int16_t, 3>{left.X, left.Y, left.Z}), (std::array<int16_t, 3>{-83, 0, -9}));

  MatrixFor(256, 0, 0);
  ScreenVertex turned = Rotate({1320, 0, 0});
  EXPECT_EQ(turned.X, 0);
  EXPECT_EQ(turned.Y, 82) << "the model x axis comes out on the rotated y axis";

  // The first two points divide by 731: 82 x 520 / 731 truncates to 58, plus 106 gives 164; -83 x
  // 520 / 731 truncates to -59 and gives 47. The last two have divisors 0 and -260.
  ScreenVertex points[4] = {{82, 0, -9}, {-83, 0, -9}, {50, 60, -740}, {50, -60, -1000}};
  TransformState.Target = points;
  TransformState.Count = 4;
  TransformState.ProjectionCentreX = 106;
  TransformState.ProjectionCentreY = 92;
  ProjectVertices();
  EXPECT_EQ(points[0].X, 164);
  EXPECT_EQ(points[0].Y, 92);
  EXPECT_EQ(points[0].Z, -9);
  EXPECT_EQ(points[1].X, 47);
  // At or behind the eye: untouched.
  EXPECT_EQ((std::array<int16_t, 3>{points[2].X, points[2].Y, points[2].Z}),
            (std::array<int16_t, 3>{50, 60, -740}));
  EXPECT_EQ(points[3].Y, -60);

  // Separates truncation from flooring on the y axis: -40000 / 760 is -52.6, which truncates to
  // -52 and lands on row 40; flooring would give 39.
  ScreenVertex y{0, -100, 20};
  TransformState.Target = &y;
  TransformState.Count = 1;
  ProjectVertices();
  EXPECT_EQ(y.Y, -100 * 400 / 760 + 92);
}

TEST_F(Geometry, RotationSumsWrapInSixteenBits) {
  // Three upper halves of 16383 each wrap the 16-bit sum to a negative.
  int16_t m[9] = {32767, 32767, 32767, 0, 0, 0, 0, 0, 0};
  // Written directly, since no choice of angles gives a row of three full-scale entries.
  std::copy(m, m + 9, TransformState.Matrix);
  // The sum 49149 reads as -16387 in 16 bits, and the shift by 3 floors that to -2049. Shifting
  // before the wrap would give 6143 instead.
  ScreenVertex out = Rotate({32767, 32767, 32767});
  EXPECT_EQ(out.X, static_cast<int16_t>(static_cast<uint16_t>(3 * 16382)) >> 3);
}

TEST_F(Geometry, CountZeroHandlesNoVertex) {
  ScreenVertex untouched{1, 2, 3};
  Vertex3 p{1320, 0, -140};
  TransformState.Source = &p;
  TransformState.Target = &untouched;
  TransformState.Count = 0;
  RotateVertices();
  ProjectVertices();
  EXPECT_EQ(untouched.X, 1);
  EXPECT_EQ(untouched.Z, 3);
}

TEST_F(Geometry, AngleTripleAcrossThreadsIsNeverSeenTorn) {
  std::atomic<bool> stop{false};
  // The writer publishes three equal numbers each time, so a copy that mixes two publications
  // shows up as unequal angles.
  std::thread writer([&] {
    for (int16_t n = 0; !stop; n = static_cast<int16_t>((n + 1) & 1023))
      PublishAngleTriple({n, n, n});
  });
  for (int i = 0; i < 200000; ++i) {
    AngleTripleValue a = CopyAngleTriple();
    ASSERT_TRUE(a.Alpha == a.Beta && a.Beta == a.Gamma)
        << a.Alpha << " " << a.Beta << " " << a.Gamma;
  }
  // Must come before the join, because the writer loops until it sees the flag.
  stop = true;
  writer.join();
  // With the writer gone, three different values show that each angle keeps its place. The -1
  // comes back unmasked: the triple carries full 16-bit values, and the cut to ten bits happens
  // when the matrix is built.
  PublishAngleTriple({-1, 512, 1023});
  AngleTripleValue a = CopyAngleTriple();
  EXPECT_EQ(a.Alpha, -1);
  EXPECT_EQ(a.Beta, 512);
  EXPECT_EQ(a.Gamma, 1023);
}

TEST_F(Geometry, SceneObjectsGetTheirArraysOrTheProgramEndsWithError203) {
  SceneObject object;
  AllocSceneObject(7, 3, object);
  EXPECT_EQ(object.VertexCount, 7);
  EXPECT_EQ(object.FaceCount, 3);
  ASSERT_NE(object.Vertices, nullptr);
  ASSERT_NE(object.Faces, nullptr);
  // Writing the last element of each array touches the far end of what was asked for.
  object.Vertices[6] = {1, 2, 3};
  object.Faces[2] = {4, 5, 6};
  delete[] object.Vertices;
  delete[] object.Faces;

  FailArrayAllocations = true;
  SceneObject failing;
  // Ending the program is scripted as an exception here, so the exit code can be caught and
  // checked.
  try {
    AllocSceneObject(482, 16, failing);
    FAIL() << "the allocation was expected to end the program";
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, 203);
  }
}

// Rotation and projection by every build of the loops: random matrices,
// coordinates over the whole 16-bit range (sums that wrap included), camera
// distances and counts that leave 0 to 7 vertices after the last group of
// eight; each matches the rule worked out here.
class GeometryPaths : public Geometry, public ::testing::WithParamInterface<RenderPath> {
 protected:
  // The skip is issued in SetUp, so the test body doesn't run on a path that couldn't be selected.
  void SetUp() override {
    Geometry::SetUp();
    if (!SelectRenderPath(GetParam()))
      GTEST_SKIP() << "this processor or this build lacks that build of the loops";
  }
  void TearDown() override {
    // Puts the default choice back, so tests that follow don't run on the path forced here.
    SelectRenderPath(RenderPath::Best);
    Geometry::TearDown();
  }
};

TEST_P(GeometryPaths, RotationAndProjectionFollowTheRules) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> any(-32768, 32767), model(-2600, 2600);
  for (int n = 0; n < 300; ++n) {
    const bool wild = n % 3 == 0;
    const int count = std::uniform_int_distribution<int>(0, 70)(rng);
    // One vertex more than the count, so that the target, sized from this, has a guard element
    // after the last one in use.
    std::vector<Vertex3> source(static_cast<size_t>(count) + 1);
    for (auto& p : source) {
      auto c = [&] { return static_cast<int16_t>(wild ? any(rng) : model(rng)); };
      p = {c(), c(), c()};
    }
    int16_t m[9];
    for (auto& e : m) e = static_cast<int16_t>(any(rng));
    // Even rounds use a matrix built from angles, odd rounds the random entries, which reach
    // values that no rotation has.
    if (n % 2 == 0)
      MatrixFor(any(rng) & 1023, any(rng) & 1023, any(rng) & 1023);
    else
      std::copy(m, m + 9, TransformState.Matrix);
    const int16_t d = static_cast<int16_t>(n % 5 == 0 ? any(rng) : 740);
    std::vector<ScreenVertex> target(source.size(), ScreenVertex{7, 7, 7});
    TransformState.Source = source.data();
    TransformState.Target = target.data();
    TransformState.Count = static_cast<int16_t>(count);
    TransformState.CameraDistance = d;
    TransformState.ProjectionCentreX = static_cast<int16_t>(any(rng));
    TransformState.ProjectionCentreY = 92;
    RotateVertices();
    // Projection overwrites X and Y in place, so the rotated points are saved for their own
    // comparison.
    std::vector<ScreenVertex> rotated = target;
    ProjectVertices();
    const int16_t* mm = TransformState.Matrix;
    for (int i = 0; i < count; ++i) {
      const Vertex3& p = source[i];
      int16_t r[3];
      for (int k = 0; k < 3; ++k) {
        // Each product is floored to its upper half before the sum, and the sum wraps to 16 bits
        // before the shift by 3. Adding the full products first would carry between them and
        // change results.
        int sum = ((p.X * mm[3 * k]) >> 16) + ((p.Y * mm[3 * k + 1]) >> 16) +
                  ((p.Z * mm[3 * k + 2]) >> 16);
        r[k] = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(sum)) >> 3);
      }
      ASSERT_EQ(rotated[i].X, r[0]) << "vertex " << i << " of case " << n;
      ASSERT_EQ(rotated[i].Y, r[1]) << "vertex " << i << " of case " << n;
      ASSERT_EQ(rotated[i].Z, r[2]) << "vertex " << i << " of case " << n;
      int16_t x = r[0], y = r[1];
      // Negation and divisor both wrap in 16 bits. With d = 32767 and Z = 4095 the vertex passes
      // the test, yet the divisor 36862 wraps to -28674. It can't be zero: that needs Z = -d,
      // which fails the test, and Z stays within -4096 to 4095.
      if (r[2] > static_cast<int16_t>(-d)) {
        int w = static_cast<int16_t>(static_cast<uint16_t>(r[2] + d));
        x = static_cast<int16_t>(
            static_cast<uint16_t>(r[0] * 520 / w + TransformState.ProjectionCentreX));
        y = static_cast<int16_t>(static_cast<uint16_t>(r[1] * 400 / w + 92));
      }
      ASSERT_EQ(target[i].X, x) << "vertex " << i << " of case " << n;
      ASSERT_EQ(target[i].Y, y) << "vertex " << i << " of case " << n;
      ASSERT_EQ(target[i].Z, r[2]) << "vertex " << i << " of case " << n;
    }
    EXPECT_EQ(target[count].X, 7) << "nothing past the count is written";
  }
}

// Every divisor from 1 to 1100 (past the range that the slab reaches) with
// every 16-bit coordinate: the projected points are the truncated quotients.
TEST_P(GeometryPaths, ProjectionQuotientsAreExactForEveryCoordinate) {
  std::vector<ScreenVertex> points(65536);
  TransformState.Target = points.data();
  TransformState.CameraDistance = 740;
  TransformState.ProjectionCentreX = 0;
  TransformState.ProjectionCentreY = 0;
  for (int w = 1; w <= 1100; ++w) {
    // Three runs of coordinates: -32768 .. -2, -1 .. 32765, 32766 .. 32767.
    for (int first = -32768; first <= 32767; first += 32767) {
      // Count is a signed 16-bit field, so one call takes at most 32767 points and the 65536
      // coordinates can't go in a single run.
      const int count = std::min(32767, 32767 - first + 1);
      TransformState.Count = static_cast<int16_t>(count);
      for (int i = 0; i < count; ++i) {
        int16_t c = static_cast<int16_t>(first + i);
        // -1 - c maps the 16-bit range onto itself, -32768 to 32767 included, where plain negation
        // would overflow. Z is chosen so that adding the camera distance gives exactly w.
        points[i] = {c, static_cast<int16_t>(-1 - c), static_cast<int16_t>(w - 740)};
      }
      ProjectVertices();
      for (int i = 0; i < count; ++i) {
        int c = first + i;
        // Small divisors leave quotients beyond 16 bits, and only the low half is kept: 32767 x
        // 520 / 1 = 17038840 comes out as -520.
        ASSERT_EQ(points[i].X, static_cast<int16_t>(static_cast<uint16_t>(c * 520 / w)))
            << c << " / " << w;
        ASSERT_EQ(points[i].Y, static_cast<int16_t>(static_cast<uint16_t>((-1 - c) * 400 / w)))
            << -1 - c << " / " << w;
      }
    }
  }
}

// Runs both parameterised tests once per listed path; SetUp skips those that can't be selected.
INSTANTIATE_TEST_SUITE_P(Builds, GeometryPaths, EveryRenderPath, RenderPathName);

}  // namespace
