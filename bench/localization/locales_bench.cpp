// Locale table parsing: LocalesParser::ParseXml on a generated 20,000-entry table, against a
// bare libxml2 parse (xmlReadMemory with the options our reader uses) of the same text.
// Prints throughput and the ratio of the two (target: ParseXml within 1.3x of the bare parse).
// Both sides free their document inside the timing; the returned table's release is apart.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "localization/locales_parser.h"

namespace {

constexpr int kEntries = 20000;

// A table like the shipped ones: short keys, values of a few words, some with markup or
// references, a comment now and then.
const std::string& GeneratedTable() {
  static const std::string text = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n";
    for (int i = 0; i < kEntries; ++i) {
      const std::string n = std::to_string(i);
      if (i % 100 == 0) xml += "  <!-- section " + n + " -->\n";
      xml += "  <LocaleResource Name=\"Screen.Label" + n + "\">\n    <Value>";
      if (i % 10 == 0)
        xml += "Open the <b>model</b> &amp; its video " + n;
      else
        xml += "Text of entry number " + n + " in the catalogue";
      xml += "</Value>\n  </LocaleResource>\n";
    }
    return xml + "</Language>\n";
  }();
  return text;
}

void BareParse(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

// The call alone: the table it returns is kept by the caller (the manager keeps every table
// for its life), so releasing it is measured apart, in BM_ReleaseTable.
void BM_ParseXml(benchmark::State& state) {
  const std::string& text = GeneratedTable();
  for (auto _ : state) {
    auto table = vitrine::LocalesParser::ParseXml(text, "Bench_Locales");
    if (table.size() != kEntries) state.SkipWithError("wrong entry count");
    benchmark::DoNotOptimize(table);
    state.PauseTiming();
    vitrine::LocaleTable().swap(table);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond);

void BM_ReleaseTable(benchmark::State& state) {
  const std::string& text = GeneratedTable();
  for (auto _ : state) {
    state.PauseTiming();
    auto table = vitrine::LocalesParser::ParseXml(text, "Bench_Locales");
    state.ResumeTiming();
    vitrine::LocaleTable().swap(table);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_ReleaseTable)->Unit(benchmark::kMillisecond);

void BM_BareLibxml2Parse(benchmark::State& state) {
  const std::string& text = GeneratedTable();
  xmlInitParser();
  for (auto _ : state) BareParse(text);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_BareLibxml2Parse)->Unit(benchmark::kMillisecond);

// Both, interleaved round by round so that they see the same machine state; the counter
// ratio_to_bare is median(ParseXml) / median(bare parse).
void BM_RatioToBareParse(benchmark::State& state) {
  const std::string& text = GeneratedTable();
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, bare;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto table = vitrine::LocalesParser::ParseXml(text, "Bench_Locales");
    benchmark::DoNotOptimize(table);
    auto t1 = Clock::now();
    BareParse(text);
    auto t2 = Clock::now();
    vitrine::LocaleTable().swap(table);  // outside both timings, as in BM_ParseXml
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["parse_xml_ms"] = median(ours);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio_to_bare"] = median(ours) / median(bare);
  state.counters["text_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_RatioToBareParse)->Unit(benchmark::kMillisecond)->Iterations(40);

// Entity references by the thousand, in Names and in Values: the cost per reference should
// stay flat as their number grows (each reference's text is joined once, never re-copied).
// A 20-byte entity keeps every size within the expansion limit.
void BM_ManyReferences(benchmark::State& state) {
  const int references = int(state.range(0));
  std::string xml = "<!DOCTYPE Language [<!ENTITY e '" + std::string(20, 'x') + "'>]><Language>";
  for (int i = 0; i < 100; ++i) {
    xml += "<LocaleResource Name='k" + std::to_string(i);
    for (int r = 0; r < references / 200; ++r) xml += "&e;";
    xml += "'><Value>";
    for (int r = 0; r < references / 200; ++r) xml += "&e;";
    xml += "</Value></LocaleResource>";
  }
  xml += "</Language>";
  for (auto _ : state) {
    auto table = vitrine::LocalesParser::ParseXml(xml, "Bench_Locales");
    if (table.size() != 100) state.SkipWithError("wrong entry count");
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * references);
  state.counters["ns_per_reference"] = benchmark::Counter(
      double(references), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyReferences)->Unit(benchmark::kMillisecond)->Arg(5'000)->Arg(20'000)->Arg(40'000);

}  // namespace
