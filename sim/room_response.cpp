/*
 * Computes impulse responses from a source to microphones by the image source method.
 * RoomResponses lists the mirrored sources of each axis, combines the three lists and draws each
 * path that is short enough with AddDelayedImpulse, which interpolates a tabulated windowed sinc.
 * MeasuredRt60 runs this for one fixed placement and fits the decay, and ReflectionForRt60 repeats
 * that measurement to find the wall coefficient for a wanted time. The plane wave functions use
 * the same impulse drawing without a room, while EarlyArrivals only lists delays and gains. State
 * that outlasts a call is the kernel tables, built on first use, and the mutex-guarded store of
 * found reflections.
 */
#include "room_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "scene_simulator.h"

namespace scenes {
namespace {

// The kernel is tabulated this many times per sample and interpolated linearly between entries,
// which keeps it within about 1e-6 of the exact windowed sinc.
constexpr int kTableSteps = 1024;

// The kernel by fractional delay: row p holds its 2 x halfWidth taps for a delay of
// floor(d) + p / kTableSteps, tap k at sample floor(d) - halfWidth + 1 + k. Rows lie side by side
// so that drawing one path reads two neighbouring rows from start to end.
struct KernelTable {
  int halfWidth;
  std::vector<double> rows;  // (kTableSteps + 1) x (2 x halfWidth)

  explicit KernelTable(int width) : halfWidth(width) {
    const size_t taps = 2 * static_cast<size_t>(width);
    rows.resize((kTableSteps + 1) * taps);
    // Runs up to and including kTableSteps: that extra row, a delay of one whole sample, is the
    // upper neighbour AddDelayedImpulse needs when it interpolates from the last fraction.
    for (size_t p = 0; p <= kTableSteps; ++p) {
      for (size_t k = 0; k < taps; ++k) {
        // Distance in samples from tap k to the impulse's exact position. For p = 0 tap width - 1
        // has x = 0 and value 1; for p = 512 the taps width - 1 and width lie at -0.5 and 0.5 and
        // share the peak.
        const double x =
            static_cast<double>(k) - width + 1.0 - static_cast<double>(p) / kTableSteps;
        double value = 0.0;
        if (std::abs(x) < width) {
          const double sinc =
              x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
          // The raised cosine brings the sinc smoothly to zero at a distance of width samples.
          value = sinc * 0.5 * (1.0 + std::cos(std::numbers::pi * x / width));
        }
        rows[p * taps + k] = value;
      }
    }
  }
};

// The tables are built once, on the first call, which C++ makes thread-safe for local statics, and
// are only read afterwards. Any width other than kKernelHalfWidth gets the late table, so callers
// must pass one of the two constants: AddDelayedImpulse steps through the rows by the width it was
// given.
const KernelTable& TableFor(int halfWidth) {
  static const KernelTable full(kKernelHalfWidth);
  static const KernelTable late(kLateKernelHalfWidth);
  return halfWidth == kKernelHalfWidth ? full : late;
}

// The images of a source along one dimension of extent `extent`: coordinate (1 - 2p) s + 2 n L,
// met walls |n - p| times at 0 and |n| times at L.
struct Image1d {
  double coordinate;
  double gain;
  int order;
};

std::vector<Image1d> Images1d(double s, double extent, double low, double high, int maxOrder,
                              double centre, double reach) {
  std::vector<Image1d> images;
  // An image with index n has met at least 2|n| - 1 walls, so this bound misses none. For maxOrder
  // 3 it is 2: n = 2 with p = 1 has order 3 and stays, with p = 0 it has order 4 and is skipped.
  const int nMax = maxOrder / 2 + 1;
  for (int n = -nMax; n <= nMax; ++n) {
    for (int p = 0; p <= 1; ++p) {
      const int atLow = std::abs(n - p), atHigh = std::abs(n);
      const int order = atLow + atHigh;
      if (order > maxOrder) continue;
      // With s = 1 and an extent of 5, n = 0, p = 1 gives -1, the mirror image in the wall at 0,
      // and n = 1, p = 1 gives 9, the one in the wall at 5.
      const double coordinate = (1 - 2 * p) * s + 2.0 * n * extent;
      // The offset along one axis is never longer than the whole path, so an image this far out
      // cannot matter whatever the other axes add.
      if (std::abs(coordinate - centre) > reach) continue;
      // std::pow(0, 0) is 1, so the unreflected source keeps gain 1 even between walls that absorb
      // everything.
      const double gain = std::pow(low, atLow) * std::pow(high, atHigh);
      if (gain == 0.0 && order > 0) continue;
      images.push_back({coordinate, gain, order});
    }
  }
  // Nearest first: RoomResponses leaves its loops at the first image out of reach and would lose
  // paths without this order.
  std::sort(images.begin(), images.end(), [centre](const Image1d& a, const Image1d& b) {
    return std::abs(a.coordinate - centre) < std::abs(b.coordinate - centre);
  });
  return images;
}

double RoomDiagonal(const RoomSize& r) {
  return std::sqrt(r.length * r.length + r.width * r.width + r.height * r.height);
}

// A negative tailSeconds asks for a length derived from the walls, 1.5 times their Eyring time.
double TailSeconds(const Room& room) {
  return room.tailSeconds >= 0.0 ? room.tailSeconds : 1.5 * EyringRt60(room.size, room.walls);
}

// Schroeder's backward integral of the response's energy, a line fitted by least squares to its
// decay from -5 to -35 dB, extrapolated to -60 dB. 0 when the response does not decay that far.
double SchroederT30(const std::vector<double>& response, int32_t rate) {
  std::vector<double> decay(response.size());
  double sum = 0.0;
  // Summing from the end makes decay[i] the energy from sample i onwards; decay[0] equals sum, so
  // the curve starts at 0 dB.
  for (size_t i = response.size(); i-- > 0;) {
    sum += response[i] * response[i];
    decay[i] = sum;
  }
  if (!(sum > 0.0)) return 0.0;
  double n = 0, st = 0, sd = 0, stt = 0, sdt = 0;
  for (size_t i = 0; i < decay.size(); ++i) {
    const double db = 10.0 * std::log10(decay[i] / sum);
    // Trailing zeros in the response give minus infinity here and are skipped with the rest below
    // -35 dB.
    if (db > -5.0 || db < -35.0) continue;
    const double t = static_cast<double>(i) / rate;
    n += 1;
    st += t;
    sd += db;
    stt += t * t;
    sdt += t * db;
  }
  const double slope = (n * sdt - st * sd) / (n * stt - st * st);
  // With fewer than two points the slope is meaningless, and the check on n discards it. A slope
  // of -120 dB per second gives 0.5 s.
  return n >= 2 && slope < 0.0 ? -60.0 / slope : 0.0;
}

size_t Samples(double seconds, int32_t sampleRate) {
  return static_cast<size_t>(std::ceil(seconds * sampleRate));
}

}  // namespace

// Adds to what the response already holds, so that many paths can be drawn into one. Taps that
// fall before its start or past its end are dropped.
void AddDelayedImpulse(std::vector<double>& response, double delay, double gain, int halfWidth) {
  const KernelTable& table = TableFor(halfWidth);
  const double whole = std::floor(delay);
  const double phase = (delay - whole) * kTableSteps;
  // A delay of 10.3 has phase 307.2, so row 307 is mixed with 0.2 of row 308. When rounding brings
  // the phase to 1024, the clamp gives row 1023 with f = 1, which reads the last row exactly.
  const size_t row = std::min(static_cast<size_t>(phase), static_cast<size_t>(kTableSteps) - 1);
  const double f = phase - static_cast<double>(row);
  const size_t taps = 2 * static_cast<size_t>(halfWidth);
  const double* a = table.rows.data() + row * taps;
  const double* b = a + taps;
  const long long first = static_cast<long long>(whole) - halfWidth + 1;
  const long long size = static_cast<long long>(response.size());
  // With a half width of 8 and a delay of 3, first is -4, so drawing starts at tap 4, on sample 0.
  // If the kernel lies wholly outside, from is not below to and nothing is drawn.
  const size_t from = static_cast<size_t>(std::max(0LL, -first));
  const size_t to =
      static_cast<size_t>(std::clamp(size - first, 0LL, static_cast<long long>(taps)));
  for (size_t k = from; k < to; ++k)
    response[static_cast<size_t>(first + static_cast<long long>(k))] +=
        gain * (a[k] + f * (b[k] - a[k]));
}

// No direct path between two points in the room exceeds its diagonal, so this bounds the length
// for any placement inside it. The last terms leave space for the kernel around the latest
// arrival.
size_t MaxRoomResponseLength(const Room& room, int32_t sampleRate) {
  return Samples((RoomDiagonal(room.size) + 0.01) / kSpeedOfSound + TailSeconds(room), sampleRate) +
         2 * kKernelHalfWidth + 2;
}

std::vector<std::vector<double>> RoomResponses(const Room& room, const Point& source,
                                               const std::vector<Point>& mics, int32_t sampleRate,
                                               double referenceDistance) {
  // The mean microphone position serves as common reference, so one set of image lists does for
  // the whole array.
  Point centre;
  double direct = 0.0;
  for (const Point& m : mics) {
    centre.x += m.x / static_cast<double>(mics.size());
    centre.y += m.y / static_cast<double>(mics.size());
    centre.z += m.z / static_cast<double>(mics.size());
  }
  double halfArray = 0.0;
  for (const Point& m : mics) {
    direct = std::max(direct, Distance(source, m));
    halfArray = std::max(halfArray, Distance(centre, m));
  }
  const double rate = static_cast<double>(sampleRate);
  const double maxPath = direct + kSpeedOfSound * TailSeconds(room);
  // By the triangle inequality, an image within maxPath of some microphone is within this distance
  // of the centre. The loops cull with it, and the exact test for each microphone follows inside.
  const double reach = maxPath + halfArray;
  const size_t length =
      std::min(MaxRoomResponseLength(room, sampleRate),
               Samples(maxPath / kSpeedOfSound, sampleRate) + 2 * kKernelHalfWidth + 2);
  std::vector<std::vector<double>> responses(mics.size(), std::vector<double>(length, 0.0));

  const RoomSize& s = room.size;
  const WallReflections& w = room.walls;
  const auto xs = Images1d(source.x, s.length, w[0], w[1], room.maxOrder, centre.x, reach);
  const auto ys = Images1d(source.y, s.width, w[2], w[3], room.maxOrder, centre.y, reach);
  const auto zs = Images1d(source.z, s.height, w[4], w[5], room.maxOrder, centre.z, reach);
  const double reach2 = reach * reach;
  for (const Image1d& ix : xs) {
    const double dx = ix.coordinate - centre.x;
    if (dx * dx > reach2) break;
    for (const Image1d& iy : ys) {
      const double dy = iy.coordinate - centre.y;
      if (dx * dx + dy * dy > reach2) break;
      if (ix.order + iy.order > room.maxOrder) continue;
      for (const Image1d& iz : zs) {
        const double dz = iz.coordinate - centre.z;
        if (dx * dx + dy * dy + dz * dz > reach2) break;
        if (ix.order + iy.order + iz.order > room.maxOrder) continue;
        const double gain = ix.gain * iy.gain * iz.gain * referenceDistance;
        if (gain == 0.0) continue;
        const Point image{ix.coordinate, iy.coordinate, iz.coordinate};
        const int halfWidth = ix.order + iy.order + iz.order < kFirstLateOrder
                                  ? kKernelHalfWidth
                                  : kLateKernelHalfWidth;
        for (size_t m = 0; m < mics.size(); ++m) {
          const double r = Distance(image, mics[m]);
          if (r > maxPath) continue;
          // The gain falls with distance and is 1 for an unreflected path of referenceDistance.
          // The 1 mm floor keeps it finite when an image coincides with a microphone.
          AddDelayedImpulse(responses[m], r / kSpeedOfSound * rate, gain / std::max(r, 1e-3),
                            halfWidth);
        }
      }
    }
  }
  return responses;
}

double MeasuredRt60(const Room& room) {
  const int32_t rate = 8000;
  const RoomSize& s = room.size;
  const Point centre{s.length / 2.0, s.width / 2.0, s.height / 2.0};
  // Off the centre on each axis, since the microphone sits there: a 5 x 4 x 3 m room has the
  // source at (3.5, 2.6, 1.8).
  const Point source{centre.x + 0.2 * s.length, centre.y + 0.15 * s.width,
                     centre.z + 0.1 * s.height};
  return SchroederT30(RoomResponses(room, source, {centre}, rate, 1.0)[0], rate);
}

double ReflectionForRt60(const RoomSize& size, double rt60) {
  static std::mutex mutex;
  static std::map<std::array<double, 4>, double> known;
  const std::array<double, 4> key{size.length, size.width, size.height, rt60};
  {
    // The lock covers the lookup and the store but not the slow measuring between them. Two
    // threads may therefore work out the same key, and both store the same value.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto found = known.find(key); found != known.end()) return found->second;
  }
  // The decay rate is nearly proportional to -ln(reflection): scale it by the ratio of the
  // measured time to the wanted one, a few times.
  double reflection = EyringReflection(size, rt60);
  Room room;
  room.size = size;
  // Sets the response length by the wanted time instead of the changing walls; the fitted span
  // ends at -35 dB, near 0.58 rt60.
  room.tailSeconds = 1.2 * rt60;
  for (int round = 0; round < 6; ++round) {
    room.walls.fill(reflection);
    const double measured = MeasuredRt60(room);
    if (!(measured > 0.0) || std::abs(measured / rt60 - 1.0) < 0.01) break;
    // A time that is too long lowers the reflection: 0.9 with 0.6 s measured and 0.5 s wanted
    // becomes 0.9 to the power 1.2, about 0.88.
    reflection = std::exp(std::log(reflection) * measured / rt60);
  }
  std::lock_guard<std::mutex> lock(mutex);
  known[key] = reflection;
  return reflection;
}

std::vector<Arrival> EarlyArrivals(const Room& room, const Point& source, const Point& mic,
                                   int32_t sampleRate, double referenceDistance) {
  const RoomSize& s = room.size;
  const WallReflections& w = room.walls;
  // The direct path and one mirror image for each wall, in the order of WallReflections. Room's
  // maxOrder and tailSeconds play no part here.
  std::vector<std::pair<Point, double>> paths = {{source, 1.0}};
  paths.push_back({{-source.x, source.y, source.z}, w[0]});
  paths.push_back({{2.0 * s.length - source.x, source.y, source.z}, w[1]});
  paths.push_back({{source.x, -source.y, source.z}, w[2]});
  paths.push_back({{source.x, 2.0 * s.width - source.y, source.z}, w[3]});
  paths.push_back({{source.x, source.y, -source.z}, w[4]});
  paths.push_back({{source.x, source.y, 2.0 * s.height - source.z}, w[5]});
  std::vector<Arrival> arrivals;
  for (size_t i = 0; i < paths.size(); ++i) {
    const double r = Distance(paths[i].first, mic);
    arrivals.push_back(
        {r / kSpeedOfSound * sampleRate, paths[i].second * referenceDistance / r, i == 0 ? 0 : 1});
  }
  std::sort(arrivals.begin(), arrivals.end(),
            [](const Arrival& a, const Arrival& b) { return a.delay < b.delay; });
  return arrivals;
}

std::vector<std::vector<double>> PlaneWaveResponsesByCosine(const ArrayPlacement& array,
                                                            double axisCosine, int32_t sampleRate) {
  const double rate = static_cast<double>(sampleRate);
  const double halfSpread = (array.mics - 1) / 2.0 * std::abs(array.spacing) / kSpeedOfSound * rate;
  // A delay common to all microphones, large enough that the earliest arrival still has its whole
  // kernel inside the response; the length leaves the same space after the latest one. This holds
  // for cosines from -1 to 1.
  const double lead = kKernelHalfWidth + std::ceil(halfSpread) + 1.0;
  const size_t length = static_cast<size_t>(2.0 * lead) + 2;
  std::vector<std::vector<double>> responses(static_cast<size_t>(array.mics),
                                             std::vector<double>(length, 0.0));
  for (int32_t m = 0; m < array.mics; ++m) {
    // A wave arriving from direction u reaches a point p earlier by (p . u) / c than the centre.
    const double along = (static_cast<double>(m) - (array.mics - 1) / 2.0) * array.spacing;
    AddDelayedImpulse(responses[static_cast<size_t>(m)],
                      lead - along * axisCosine / kSpeedOfSound * rate, 1.0);
  }
  return responses;
}

// At 90 degrees the cosine is -1, so microphone 0, with its negative offset along the axis, gets
// the shortest delay.
std::vector<std::vector<double>> PlaneWaveResponses(const ArrayPlacement& array, double degrees,
                                                    int32_t sampleRate) {
  // A source at theta lies at -sin(theta) along the axis.
  return PlaneWaveResponsesByCosine(array, -std::sin(degrees * std::numbers::pi / 180.0),
                                    sampleRate);
}

}  // namespace scenes
