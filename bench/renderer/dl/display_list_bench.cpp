// One task of the game's microcode: a 50,000-command display list loading
// 5,000 vertices and drawing 2,000 triangles in 500 draw calls, run through
// the processor as the graphics thread runs a task; against walking the same
// commands and reading their words. "commands/s" is the interpreter's rate;
// "allocations" counts heap allocations per task, which must be 0 once the
// workload's lists have grown.
//
// The lit family's vertex path: 5,000 lit vertices with four lights (two
// point lights, the main and the ambient light), lit per vertex and with
// "Smooth" shading, against the same loads unlit. "time/vertex" is the cost
// of one vertex.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/gfx/display_list.h"
#include "prism/dl/display_list_processor.h"
#include "prism/host_values.h"
#include "prism/rdp/state.h"
#include "support/allocation_counter.h"
#include "support/headless_state.h"

namespace {

namespace dl = game::dl;

constexpr uint32_t Text = 0x1000, Data = 0x3000, List = 0x10000, Vertices = 0x100000, Matrix = 0x0F0000;
constexpr uint32_t Calls = 500, CommandsPerCall = 100, VerticesPerCall = 10;
constexpr uint32_t Commands = Calls * CommandsPerCall;


constexpr game::vaddr at(uint32_t physical) { return 0x80000000u + physical; }

// Per draw call: a new primitive colour (a state change), ten vertices, two
// G_TRI2 (four triangles), the rest RDP half words and pipe syncs.
void buildScene(uint8_t* rdram) {
    for (uint32_t i = 0; i < 0x200; i++) game::write_u8(rdram, at(Text + i), uint8_t(i * 7 + 1));
    for (uint32_t i = 0; i < 0x100; i++) game::write_u8(rdram, at(Data + i), uint8_t(i * 13 + 5));
    for (uint32_t i = 0; i < 16; i++) {
        game::write_u16(rdram, at(Matrix) + 2 * i, uint16_t(i % 5 == 0 ? 1 : 0)); // identity
        game::write_u16(rdram, at(Matrix) + 32 + 2 * i, 0);
    }
    for (uint32_t v = 0; v < Calls * VerticesPerCall; v++) {
        for (uint32_t k = 0; k < 8; k++) game::write_u16(rdram, at(Vertices + 16 * v) + 2 * k, uint16_t(v * 3 + k));
    }
    game::DisplayListWriter out(rdram, at(List));
    out.put(dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, Matrix));
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, Matrix));
    for (uint32_t call = 0; call < Calls; call++) {
        out.put(dl::prim_color(0, 0, call));
        out.put(dl::vertex(VerticesPerCall, 0, Vertices + 16 * VerticesPerCall * call));
        out.put(dl::two_triangles(0, 1, 2, 3, 4, 5));
        out.put(dl::two_triangles(5, 6, 7, 7, 8, 9));
        const uint32_t fillers = CommandsPerCall - 4 - (call == 0 ? 2 : 0) - (call == Calls - 1 ? 1 : 0);
        for (uint32_t f = 0; f < fillers; f++) out.put(f % 2 == 0 ? dl::pipe_sync() : game::DlCommand{0xE1000000, f});
    }
    out.put(dl::end_display_list());
}

struct Scene : bench::HeadlessState {
    Prism::DisplayListInterpreter interpreter;
    std::unique_ptr<Prism::DisplayListProcessor> processor;
    OSTask task{};

    Scene() {
        buildScene(memory.data());
        Prism::GBIDatabase::addMicrocode(memory.data(), Text, 0x200, Data, 0x100,
                                         Prism::GBIDatabase::findVersion("F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)"));
        setup.interpreter = &interpreter;
        state.setup(setup);
        interpreter.setState(&state);
        Prism::DisplayListProcessorSetup processorSetup;
        processorSetup.state = &state;
        processorSetup.interpreter = &interpreter;
        processor = std::make_unique<Prism::DisplayListProcessor>(processorSetup);
        task.ucode = at(Text);
        task.ucode_data = at(Data);
        task.data_ptr = at(List);
    }
    void runTask(uint64_t id) {
        workloads.writeWorkload().begin(id);
        processor->sendDisplayList(task);
    }
};

void BM_GameTask(benchmark::State& bench) {
    Scene scene;
    uint64_t id = 1;
    for (int i = 0; i < 3; i++) scene.runTask(id++); // the lists grow
    const Prism::DrawData& d = scene.workloads.writeWorkload().drawData;
    if (d.worldIndices.size() != Calls * VerticesPerCall || d.faceIndices.size() != 3 * 4 * Calls) {
        bench.SkipWithError("the scene did not load its vertices and triangles");
        return;
    }
    const size_t before = bench::allocation_count();
    for (auto _ : bench) scene.runTask(id++);
    bench.counters["allocations"] = double(bench::allocation_count() - before) / double(bench.iterations());
    bench.counters["commands/s"] = benchmark::Counter(double(Commands) * double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameTask)->Unit(benchmark::kMicrosecond);

// The reference: the same commands walked and their words read.
void BM_ReferenceWalk(benchmark::State& bench) {
    Scene scene;
    const auto* commands = reinterpret_cast<const Prism::DisplayList*>(scene.memory.data() + List);
    for (auto _ : bench) {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < Commands; i++) sum += commands[i].w0 ^ commands[i].w1;
        benchmark::DoNotOptimize(sum);
    }
    bench.counters["commands/s"] = benchmark::Counter(double(Commands) * double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceWalk)->Unit(benchmark::kMicrosecond);

enum class VertexPath { Unlit, PerVertex, Smooth };

// Four lights of the game's microcode and a normal table for every vertex.
void setLights(Prism::RSP& rsp) {
    rsp.lightRecordCount = 4;
    for (uint32_t k = 0; k <= 4; k++) {
        Prism::RSPLightRecord& l = rsp.lightRecords[k];
        l.color = {0.2f * float(k + 1), 0.5f, 0.3f};
        l.direction = {0.0f, 0.6f, 0.8f};
        l.position = {float(100 * k), 50.0f, -40.0f};
        l.ca = 2.0f;
    }
    rsp.advancedLighting = 1;
    rsp.normalTableAddress = Vertices + 16 * Calls * VerticesPerCall;
    rsp.setGeometryMode(0x00400000); // point lights
}

void BM_LitVertices(benchmark::State& bench) {
    const auto path = VertexPath(bench.range(0));
    Scene scene;
    scene.runTask(1); // the matrices
    Prism::RSP& rsp = *scene.state.rsp;
    setLights(rsp);
    rsp.lightingEnabled = path == VertexPath::Unlit ? 0 : 1;
    Prism::host_values::shading = path == VertexPath::Smooth ? 1 : 0;
    constexpr uint32_t Batch = 250, Total = Calls * VerticesPerCall;
    auto loadAll = [&] {
        scene.workloads.writeWorkload().begin(2);
        for (uint32_t first = 0; first < Total; first += Batch) rsp.setVertexLit(Vertices + 16 * first, Batch, 0);
    };
    loadAll(); // the lists grow
    for (auto _ : bench) loadAll();
    Prism::host_values::shading = 0;
    bench.counters["time/vertex"] =
        benchmark::Counter(double(Total) * double(bench.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LitVertices)
    ->ArgName("path")
    ->Arg(int(VertexPath::Unlit))
    ->Arg(int(VertexPath::PerVertex))
    ->Arg(int(VertexPath::Smooth))
    ->Unit(benchmark::kMicrosecond);

} // namespace
