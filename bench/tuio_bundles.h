// TUIO bundles for the bridge's benchmarks, encoded with liblo (not the bridge's decoder):
// one entity per session id 1..N, positions moving from bundle to bundle.
#ifndef ZAMU_BENCH_TUIO_BUNDLES_H_
#define ZAMU_BENCH_TUIO_BUNDLES_H_

#include <string>
#include <vector>

namespace zamu {
namespace bench {

// `count` bundles of `entities` cursors: TUIO 1.1 2Dcur (alive, one set per cursor, fseq 1, 2,
// ...) or TUIO 2.0 (frm with frame ids 1, 2, ..., one ptr per pointer with its velocity, alv).
std::vector<std::string> MakeTuioBundles(int entities, int count, bool tuio2);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_TUIO_BUNDLES_H_
