// FuzzySearch with scores over 50,000 names of 8 to 40 characters, called
// from a script loop, against a script function that only tests whether the
// pattern's characters occur in the name in order (no score), over the same
// names in the same run. Prints the ratio (target <= 1).
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "core/toolbox/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"

namespace {

// MakeNames produces the names, and World puts them into a script environment together with two
// script functions that loop over them. Both functions return how many names match, so main can
// check that the two methods agree before it compares their times. The benchmarks and main share
// the one World, and the exit code reports a failed run or a disagreement, not a missed target.
constexpr int kNames = 50000;

// Names as a game has them: words of letters, some capitalised, joined by
// underscores or spaces.
std::vector<std::string> MakeNames() {
    // The fixed seed repeats the same sequence, so runs with the same standard library search the
    // same names.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(8, 40);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> roll(0, 9);
    std::vector<std::string> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        std::string name;
        const int n = length(random);
        while (static_cast<int>(name.size()) < n) {
            // Of ten equally likely rolls, 0 gives an underscore, 1 a space, 2 a capital and the
            // rest a small letter. A separator rolled for the first character falls through to a
            // small letter, so no name starts with one.
            const int r = roll(random);
            if (r == 0 && !name.empty())
                name += '_';
            else if (r == 1 && !name.empty())
                name += ' ';
            else if (r == 2)
                name += static_cast<char>('A' + letter(random));
            else
                name += static_cast<char>('a' + letter(random));
        }
        names.push_back(std::move(name));
    }
    return names;
}

// testAll lowers the pattern once and inOrder lowers each name. Each find starts just after the
// previous hit, and its last argument turns off Lua patterns, so characters match literally. For
// "gbx" in "Gab_x" the hits are at 1, 3 and 5, so the name matches; a repeated letter needs a
// second occurrence.
constexpr const char* kScript = R"lua(
local search = Host.Framework.StringUtils.FuzzySearch
local lower, find, sub = string.lower, string.find, string.sub

function scoreAll(names, pattern)
    local total, found = 0, 0
    for i = 1, #names do
        local ok, score = search(pattern, names[i])
        if ok then found = found + 1 total = total + score end
    end
    return found
end

-- Whether the pattern's characters occur in the name in order, ignoring case.
local function inOrder(pattern, name)
    name = lower(name)
    local at = 1
    for i = 1, #pattern do
        local hit = find(name, sub(pattern, i, i), at, true)
        if not hit then return false end
        at = hit + 1
    end
    return true
end

function testAll(names, pattern)
    pattern = lower(pattern)
    local found = 0
    for i = 1, #names do
        if inOrder(pattern, names[i]) then found = found + 1 end
    end
    return found
end
)lua";

struct World {
    // Declared first, so it is destroyed last, after the handles taken from it.
    Lua::Env env;
    Lua::Table names;
    Lua::Function scoreAll;
    Lua::Function testAll;

    World() {
        // The bindings must be there before the script runs, because its first line looks up
        // FuzzySearch at once.
        env.Register(RegisterToolboxBindings);
        env.DoString(kScript);
        env.SetGlobal("names", MakeNames());
        // Fetched back as a table handle, so both functions are called with the same script table.
        names = env.GetGlobal<Lua::Table>("names");
        scoreAll = env.GetGlobal<Lua::Function>("scoreAll");
        testAll = env.GetGlobal<Lua::Function>("testAll");
    }

    int Score(const char* pattern) const { return scoreAll.Call<int>(names, pattern); }
    int Test(const char* pattern) const { return testAll.Call<int>(names, pattern); }
};

World& TheWorld() {
    static World world;
    return world;
}

// The benchmark argument is an index into this array, so DenseRange(0, 2) below has to change with
// its length.
constexpr const char* kPatterns[] = {"ab", "gbx", "mapui"};

void BM_FuzzySearchFromScript(benchmark::State& state) {
    const World& world = TheWorld();
    for (auto _ : state) benchmark::DoNotOptimize(world.Score(kPatterns[state.range(0)]));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FuzzySearchFromScript)->DenseRange(0, 2);

void BM_InOrderTestInScript(benchmark::State& state) {
    const World& world = TheWorld();
    for (auto _ : state) benchmark::DoNotOptimize(world.Test(kPatterns[state.range(0)]));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_InOrderTestInScript)->DenseRange(0, 2);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    const World& world = TheWorld();
    std::printf("\n");
    bool same = true;
    for (const char* pattern : kPatterns) {
        const int scored = world.Score(pattern);
        const int tested = world.Test(pattern);
        // Compares match counts, not individual names; one mismatch leaves it false for the
        // remaining patterns.
        same = same && scored == tested;
        // The order of the two closures follows the label: FuzzySearch first, the in-order test
        // second.
        const Bench::Ratio ratio =
            Bench::Interleave(15, Bench::ThreadTimed([&] { world.Score(pattern); }),
                              Bench::ThreadTimed([&] { world.Test(pattern); }));
        const std::string label = std::string("FuzzySearch / in-order test, pattern \"") + pattern +
                                  "\" (" + std::to_string(scored) + " of " +
                                  std::to_string(kNames) + " match" +
                                  (scored == tested ? "" : "; the two DISAGREE") + ")";
        Bench::PrintRatio(label.c_str(), ratio, "<= 1");
    }
    return same ? 0 : 1;
}
