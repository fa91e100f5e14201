// The cost of Next under shuffle with 10 and 50,000 entries. Goal: about the
// same per step, a fresh order once per round included.
//   build/bench/play_order_bench
#include <benchmark/benchmark.h>

#include "player/play_order.h"

namespace {

using varlo::player::TPlayOrder;

void ShuffledNext(benchmark::State& state) {
  TPlayOrder order;
  order.SetCount(static_cast<int>(state.range(0)));
  order.SetRepeat(varlo::player::rmAll);
  order.SetShuffle(true);
  for (auto _ : state) benchmark::DoNotOptimize(order.Next(true));
}
BENCHMARK(ShuffledNext)->Arg(10)->Arg(50000);

// A list that grows by one entry between steps, as files dropped mid-round.
void NextWhileTheListGrows(benchmark::State& state) {
  TPlayOrder order;
  int count = static_cast<int>(state.range(0));
  order.SetCount(count);
  order.SetRepeat(varlo::player::rmAll);
  order.SetShuffle(true);
  for (auto _ : state) {
    order.SetCount(++count);
    benchmark::DoNotOptimize(order.Next(true));
  }
}
BENCHMARK(NextWhileTheListGrows)->Arg(10)->Arg(50000);

}  // namespace

BENCHMARK_MAIN();
