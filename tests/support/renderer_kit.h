#pragma once
// The renderer's share of the test kit: a State over the console fixture's
// memory with fakes for the application's objects (the workload at the write
// cursor, the texture cache recording uploads and evictions, the MI
// interrupt register with its callback), and writers of the console's
// matrix, vertex, light and texture layouts.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "prism/rdp/state.h"
#include "support/console_fixture.h"

namespace test {

// Two workloads: `workload` is at the write cursor until a submission hands
// it on; the State then fills `next` while tests read what was submitted.
struct FakeWorkloadSource : Prism::WorkloadSource {
    Prism::Workload workload;
    Prism::Workload next;
    uint32_t cursor = 0;
    uint32_t advances = 0;
    FakeWorkloadSource() { workload.begin(1); }
    Prism::Workload& writeWorkload() override { return cursor == 0 ? workload : next; }
    uint32_t writeCursor() const override { return cursor; }
    void advanceWriteCursor() override {
        cursor ^= 1;
        advances++;
    }
    Prism::Workload* lastSubmittedWorkload() override { return advances > 0 ? (cursor == 0 ? &next : &workload) : nullptr; }
    void waitForWorkloadId(uint64_t id) override { waitedFor.push_back(id); }
    void repeatPreviousWorkload() override { repeats++; }
    std::vector<uint64_t> waitedFor;
    uint32_t repeats = 0;
};

// One queued upload as the fake texture cache recorded it.
struct QueuedUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    std::vector<uint8_t> bytes; // a copy of what the caller passed
    int32_t bytesCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    Prism::TileDescriptor loadTile;
    bool decodeTMEM = false;
};

// Knows the hashes it is given and remembers every question and upload;
// each eviction reports the hashes planted in `evictNext` and empties it.
struct FakeTextureCache : Prism::TextureCacheQuery {
    std::set<uint64_t> known;
    std::vector<uint64_t> asked;
    std::vector<QueuedUpload> uploads;
    std::vector<uint64_t> evictNext;
    std::vector<uint64_t> evictFrames;

    bool hasTexture(uint64_t hash) override {
        asked.push_back(hash);
        return known.count(hash) != 0;
    }
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t bytesCount,
                            uint32_t width, uint32_t height, uint32_t tlut, const Prism::TileDescriptor& loadTile,
                            bool decodeTMEM) override {
        QueuedUpload u{hash, creationFrame, {}, bytesCount, width, height, tlut, loadTile, decodeTMEM};
        if (bytes != nullptr && bytesCount > 0) u.bytes.assign(bytes, bytes + bytesCount);
        uploads.push_back(std::move(u));
    }
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) override {
        evictFrames.push_back(frame);
        evictedHashes.insert(evictedHashes.end(), evictNext.begin(), evictNext.end());
        const bool any = !evictNext.empty();
        evictNext.clear();
        return any;
    }
};

// The MI interrupt register and a callback that counts its calls.
struct FakeInterrupts {
    uint32_t miRegister = 0;
    int callbacks = 0;
    std::function<void()> callback() {
        return [this] { callbacks++; };
    }
};

// A State over the fixture's 8 MiB of console memory, set up with the fakes.
class StateFixture : public ConsoleFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    Prism::RDP& rdp() { return *state->rdp; }
    Prism::RSP& rsp() { return *state->rsp; }
    Prism::Workload& workload() { return workloads.workload; }
    Prism::DrawData& drawData() { return workloads.workload.drawData; }
    // The last pair of the workload (the State starts one if none).
    Prism::FramebufferPair& pair() { return state->currentPair(); }
    // A 320-pixel RGBA16 colour image at 0x100000 with depth at 0x200000,
    // its pair started.
    void startColorImage(uint16_t width = 320);

    FakeWorkloadSource workloads;
    FakeTextureCache textureCache;
    FakeInterrupts interrupts;
    Prism::UserConfiguration userConfig;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    std::unique_ptr<Prism::State> state;
};

// Console layouts, written big-endian at a physical address of the fixture.
// A matrix in the console's s15.16 form: the 16 integer halves row by row,
// then the 16 fractions.
void write_console_matrix(uint8_t* rdram, uint32_t address, const float (&m)[4][4]);
// A vertex: position, flag 0, texture coordinate (s10.5) and colour or normal.
void write_console_vertex(uint8_t* rdram, uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s, int16_t t,
                          uint32_t rgba);
// A light: colour twice (byte 3 is the point-light byte) and a direction.
void write_console_light(uint8_t* rdram, uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy,
                         int8_t dz, uint8_t pointByte = 0);
// Bytes 0, 1, 2, ... from `address`, as a texture whose content shows
// where each byte came from.
void write_counting_bytes(uint8_t* rdram, uint32_t address, uint32_t count);

} // namespace test
