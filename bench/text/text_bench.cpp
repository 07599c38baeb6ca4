// Title-casing search keywords: 100,000 short titles per iteration, under English and Turkish.
// The per_title counter is the time for one title.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace {

// Measures title-casing and lower-casing over one shared list of generated titles. Titles() builds
// the list on its first call, which both benchmarks make before their timed loop. Each sets the
// culture override before that loop and sets it again afterwards, so the order of those calls
// matters.
constexpr int kTitles = 100'000;

// Two to four words each, in mixed case, with some digits, hyphens and apostrophes, made from a
// fixed seed so every run measures the same text.
const std::vector<std::string>& Titles() {
  static const std::vector<std::string> titles = [] {
    const char* words[] = {"steam",  "ENGINE", "old",    "tractor", "3d",     "mill",
                           "o'neil", "Wheel",  "bridge", "x-wing",  "clock",  "tower",
                           "lamp",   "VASE",   "çay",    "istanbul", "straße", "rock'n'roll"};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> count(2, 4);
    // Both bounds are inclusive, hence the minus one: 18 words give indices 0 to 17.
    std::uniform_int_distribution<int> pick(0, sizeof(words) / sizeof(words[0]) - 1);
    std::vector<std::string> out;
    out.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
      std::string title;
      // The word count is drawn once, when the loop starts.
      for (int w = count(rng); w > 0; --w) {
        if (!title.empty()) title += ' ';
        title += words[pick(rng)];
      }
      out.push_back(std::move(title));
    }
    return out;
  }();
  return titles;
}

void TitleCase(benchmark::State& state, const char* culture) {
  vitrine::text::SetCultureOverride(culture);
  const auto& titles = Titles();
  std::size_t bytes = 0;
  // Sums the input bytes outside the timing, for the throughput figure.
  for (const auto& t : titles) bytes += t.size();
  for (auto _ : state) {
    for (const auto& t : titles) benchmark::DoNotOptimize(vitrine::text::ToTitleCase(t));
  }
  state.SetItemsProcessed(state.iterations() * kTitles);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  // The rate is titles times iterations over elapsed time, and kInvert turns it into seconds per
  // title. At 50 ms an iteration, 100,000 / 0.05 s is 2,000,000 a second, shown as 500 ns.
  state.counters["per_title"] = benchmark::Counter(
      kTitles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  vitrine::text::SetCultureOverride("");
}

void ToLowerAll(benchmark::State& state) {
  vitrine::text::SetCultureOverride("en_US");
  const auto& titles = Titles();
  for (auto _ : state) {
    for (const auto& t : titles) benchmark::DoNotOptimize(vitrine::text::ToLower(t));
  }
  state.SetItemsProcessed(state.iterations() * kTitles);
  state.counters["per_title"] = benchmark::Counter(
      kTitles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  vitrine::text::SetCultureOverride("");
}

// The captured string arrives as the culture argument, so one function serves both languages.
BENCHMARK_CAPTURE(TitleCase, english, "en_US")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TitleCase, turkish, "tr_TR")->Unit(benchmark::kMillisecond);
BENCHMARK(ToLowerAll)->Unit(benchmark::kMillisecond);

}  // namespace
