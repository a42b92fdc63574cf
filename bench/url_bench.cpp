// URL parsing throughput: run `obelin-url-bench` from the build's bin folder.

#include <benchmark/benchmark.h>

#include <string_view>

#include "url/url.h"

namespace {

void parseInput(benchmark::State& state, std::string_view input) {
  for (auto _ : state) {
    auto url = obelin::url::parse(input);
    benchmark::DoNotOptimize(url);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void parseAndSerialise(benchmark::State& state, std::string_view input) {
  for (auto _ : state) {
    auto url = obelin::url::parse(input);
    auto href = url->href();
    benchmark::DoNotOptimize(href);
  }
}

void parseRelative(benchmark::State& state) {
  auto base = obelin::url::parse("https://accounts.example.com/signin/v2/identifier?hl=en");
  for (auto _ : state) {
    auto url = obelin::url::parse("../challenge/pwd?flow=1#step", &*base);
    benchmark::DoNotOptimize(url);
  }
}

BENCHMARK_CAPTURE(parseInput, simple, "https://example.com/login");
BENCHMARK_CAPTURE(parseInput, longQuery,
                  "https://user:secret@www.example.com:8443/a/b/../c/./d/index.html"
                  "?redirect=%2Fhome&lang=en&q=some+search+words#section-2");
BENCHMARK_CAPTURE(parseInput, internationalHost,
                  "https://b\xC3\xBC"
                  "cher.example/");
BENCHMARK_CAPTURE(parseInput, ipv6Host, "http://[2001:db8:0:0:1:0:0:1]:8080/");
BENCHMARK_CAPTURE(parseInput, ipv4Numbers, "http://0x7f.1/");
BENCHMARK_CAPTURE(parseAndSerialise, simple, "https://example.com/login");
BENCHMARK(parseRelative);

}  // namespace

BENCHMARK_MAIN();
