// The buffer uploader on the software device: buffer sizes, growth that
// re-uploads a whole list, copies of only the new elements, nothing recorded
// for empty ranges, and its thread's life.
#include <dirent.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <utility>

#include "gpu_fixture.h"
#include "recording_command_list.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"

namespace {

using namespace Prism;
using rhi::RenderBufferFlag::FORMATTED;
using rhi::RenderBufferFlag::STORAGE;

using rhitest::RecordingCommandList;

// The entry borrows: it keeps raw pointers to the list's elements and to the destination, so both
// must stay in place until the upload is done. The range counts elements, not bytes; with a stride
// of 4, {10, 30} means bytes 40 to 120.
BufferUpload entryFor(const std::vector<uint32_t>& list, DrawRange range, DrawBuffer& destination) {
    BufferUpload entry;
    entry.source = list.data();
    entry.range = range;
    entry.stride = sizeof(uint32_t);
    entry.bufferFlags = FORMATTED | STORAGE;
    entry.viewFormats[0] = rhi::RenderFormat::R32_UINT;
    entry.viewFormatCount = 1;
    entry.destination = &destination;
    return entry;
}

// Tests describe lists with entryFor, then either run them on the device with upload and compare
// the contents, or pass them through record and look at the commands. Both helpers call the
// uploader in the same order: submit, barriers before, copies, barriers after, waitForIdle.
class BufferUploaderTest : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // With no device the worker and uploader stay null, so nothing here may use them before
        // this check.
        if (!device) return;
        worker = std::make_unique<QueueWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        uploader = std::make_unique<BufferUploader>(device.get());
    }
    // The uploader goes first because destroying it also ends its thread, which works on the
    // staging buffers held in the draw buffers. Those go next, and the worker they were submitted
    // with last.
    void releaseDeviceObjects() override {
        uploader.reset();
        buffers.clear();
        worker.reset();
    }

    // Submits the entries, records the copies on the worker's list, reads
    // the first destination back after the list ran.
    std::vector<uint32_t> upload(const std::vector<BufferUpload>& entries) {
        // Has to come before the readback buffer is made: submit is what creates the destination's
        // buffers and sets allocatedBytes, which may still be 0 or too small for the list until
        // then.
        uploader->submit(worker.get(), entries);
        rhi::RenderCommandList* commandList = worker->commandList.get();
        DrawBuffer& first = *entries.front().destination;
        auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(first.allocatedBytes));
        commandList->begin();
        uploader->recordPreCopyBarriers(worker.get());
        uploader->recordCopies(worker.get());
        uploader->recordPostCopyBarriers(worker.get());
        commandList->copyBuffer(readback.get(), first.buffer.get());
        commandList->end();
        // Recording a copy needs just the buffer handles, but executing it reads the staging
        // memory. The thread must therefore have finished filling that memory before the list is
        // executed.
        uploader->waitForIdle();
        worker->execute();
        worker->wait();
        const auto* words = static_cast<const uint32_t*>(readback->map());
        // Covers the whole allocation, so it is longer than the list (128 words for a list of 50).
        // Callers compare just the list's own length, since the words after it are not set by the
        // upload.
        std::vector<uint32_t> result(words, words + first.allocatedBytes / 4);
        readback->unmap();
        return result;
    }

    // Swaps in a recording list for one submission.
    RecordingCommandList record(const std::vector<BufferUpload>& entries) {
        auto recording = std::make_unique<RecordingCommandList>();
        // The plain pointer is taken before ownership moves into the worker, and gives access to
        // the recorder's own type afterwards.
        RecordingCommandList* recorder = recording.get();
        std::unique_ptr<rhi::RenderCommandList> real = std::exchange(worker->commandList, std::move(recording));
        uploader->submit(worker.get(), entries);
        uploader->recordPreCopyBarriers(worker.get());
        uploader->recordCopies(worker.get());
        uploader->recordPostCopyBarriers(worker.get());
        uploader->waitForIdle();
        // Copied out while the recorder is still alive: putting the real list back on the next
        // line destroys it.
        RecordingCommandList result = *recorder;
        worker->commandList = std::move(real);
        return result;
    }

    std::unique_ptr<QueueWorker> worker;
    std::unique_ptr<BufferUploader> uploader;
    // Entries hold addresses of these elements, so the vector keeps its size of four while a test
    // runs.
    std::vector<DrawBuffer> buffers = std::vector<DrawBuffer>(4);
};

// The need is multiplied by one and a half, rounded down, then raised to a multiple of 256, with
// 256 as the least. 171 gives 256.5, cut to 256, and stays in one step; 172 gives 258 and takes
// 512. 100000 gives 150000, which goes up to 586 steps, or 150016.
TEST(BufferUploaderSizes, HalfAgainTheNeedInStepsOf256) {
    const uint64_t rows[][2] = {{0, 256},   {100, 256},  {170, 256},  {171, 256},    {172, 512},
                                {200, 512}, {341, 512},  {342, 768},  {1024, 1536}, {100000, 150016}};
    for (const auto& row : rows) EXPECT_EQ(BufferUploader::allocationSize(row[0]), row[1]) << row[0];
}

TEST_F(BufferUploaderTest, FirstSubmissionsSizeBuffersAndViewsEvenForEmptyLists) {
    const std::vector<uint32_t> empty, fifty(50, 7), twentyFive(25, 9);
    BufferUpload emptyEntry = entryFor(empty, {0, 0}, buffers[0]);
    // Two formats for one buffer must give two views, in contrast to the single view of the other
    // entries.
    emptyEntry.viewFormats = {rhi::RenderFormat::R8_UINT, rhi::RenderFormat::R8_SINT};
    emptyEntry.viewFormatCount = 2;
    emptyEntry.bufferFlags = FORMATTED;
    // A list with no elements may have no storage at all; the buffers and the view are still
    // expected, so that a shader binding has something to point to.
    BufferUpload nullSource = entryFor(empty, {0, 0}, buffers[3]);
    nullSource.source = nullptr;
    const RecordingCommandList recorded = record({emptyEntry, entryFor(fifty, {0, 50}, buffers[1]),
                                                  entryFor(twentyFive, {0, 25}, buffers[2]), nullSource});
    const struct {
        uint64_t bytes;
        size_t views;
    } expected[] = {{256, 2}, {512, 1}, {256, 1}, {256, 1}}; // needs of 0, 200, 100 and 0 bytes
    for (size_t i = 0; i < std::size(expected); i++) {
        const DrawBuffer& b = buffers[i];
        ASSERT_TRUE(b.buffer && b.uploadBuffer) << i;
        EXPECT_EQ(b.allocatedBytes, expected[i].bytes) << i;
        EXPECT_EQ(b.buffer->getDesc().size, expected[i].bytes) << i;
        EXPECT_EQ(b.uploadBuffer->getDesc().size, expected[i].bytes) << i;
        EXPECT_EQ(b.buffer->getDesc().heapType, rhi::RenderHeapType::DEFAULT) << i;
        EXPECT_EQ(b.uploadBuffer->getDesc().heapType, rhi::RenderHeapType::UPLOAD) << i;
        EXPECT_EQ(b.formattedViews.size(), expected[i].views) << i;
        for (const auto& view : b.formattedViews) EXPECT_NE(view, nullptr) << i;
    }
    EXPECT_EQ(buffers[0].buffer->getDesc().flags, FORMATTED);
    EXPECT_EQ(buffers[1].buffer->getDesc().flags, FORMATTED | STORAGE);
    // One barrier each side and one copy per list with data.
    ASSERT_EQ(recorded.barrierCalls.size(), 2u);
    // The count is of buffers in one barrier call: the two lists with data share a call, and the
    // two empty ones are left out though their buffers were just created.
    EXPECT_EQ(recorded.barrierCalls[0], std::make_pair(uint32_t(rhi::RenderBarrierStage::COPY), 2u));
    EXPECT_EQ(recorded.barrierCalls[1], std::make_pair(uint32_t(rhi::RenderBarrierStage::ALL), 2u));
    // The device buffers: written by the copies, then read by every stage.
    using Access = std::pair<const rhi::RenderBuffer*, uint32_t>;
    const rhi::RenderBuffer* fiftyBuffer = buffers[1].buffer.get();
    const rhi::RenderBuffer* twentyFiveBuffer = buffers[2].buffer.get();
    EXPECT_EQ(recorded.bufferBarriers,
              (std::vector<Access>{{fiftyBuffer, rhi::RenderBufferAccess::WRITE}, {twentyFiveBuffer, rhi::RenderBufferAccess::WRITE},
                                   {fiftyBuffer, rhi::RenderBufferAccess::READ}, {twentyFiveBuffer, rhi::RenderBufferAccess::READ}}));
    ASSERT_EQ(recorded.copies.size(), 2u);
    // Copies are as long as the data, 50 elements of 4 bytes, and not as long as the 512 bytes
    // allocated.
    EXPECT_EQ(recorded.copies[0].size, 200u);
    EXPECT_EQ(recorded.copies[1].size, 100u);
}

TEST_F(BufferUploaderTest, OnlyNewElementsAreCopiedUntilTheBufferMustGrow) {
    std::vector<uint32_t> list(50);
    std::iota(list.begin(), list.end(), 1000u);
    std::vector<uint32_t> onDevice = upload({entryFor(list, {0, 50}, buffers[0])});
    // 50 elements need 200 bytes; half again is 300, which rounds up to 512.
    EXPECT_EQ(buffers[0].allocatedBytes, 512u);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), onDevice.begin()));

    // Within the capacity only [50, 100) travels: a change to element 0
    // stays on the host.
    list.resize(100);
    std::iota(list.begin() + 50, list.end(), 2000u);
    list[0] = 1;
    const BufferUpload step = entryFor(list, {50, 100}, buffers[0]);
    onDevice = upload({step});
    // The 400 bytes needed are compared with the capacity itself. Sizing afresh would give 768, so
    // an unchanged 512 shows that the spare room is used up before anything is made again.
    EXPECT_EQ(buffers[0].allocatedBytes, 512u);
    EXPECT_EQ(onDevice[0], 1000u);
    EXPECT_TRUE(std::equal(list.begin() + 1, list.end(), onDevice.begin() + 1));

    // Past the capacity the buffers are made again and the whole list goes.
    const rhi::RenderBuffer* before = buffers[0].buffer.get();
    // 200 elements need 800 bytes, more than the 512 there are; half again is 1200, rounded up to
    // 1280.
    list.resize(200);
    std::iota(list.begin() + 100, list.end(), 3000u);
    const BufferUpload growth = entryFor(list, {100, 200}, buffers[0]);
    onDevice = upload({growth});
    EXPECT_NE(buffers[0].buffer.get(), before);
    EXPECT_EQ(buffers[0].allocatedBytes, 1280u);
    ASSERT_EQ(buffers[0].formattedViews.size(), 1u);
    // Element 0 is included this time: the value changed on the host earlier reaches the device
    // because the new buffer is filled from the start of the list.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), onDevice.begin()));
    EXPECT_EQ(growth.range.start, 100u) << "the caller's range is not changed";
    // The uploader works on its own copy of the entry and moves that copy's start back to 0, which
    // is how the later copy commands come to cover the whole list.
    EXPECT_EQ(uploader->pending[0].range.start, 0u);
}

TEST_F(BufferUploaderTest, AnEmptyRangeRecordsNoBarrierAndNoCopy) {
    const std::vector<uint32_t> list(64, 5);
    // The second list takes 40 bytes and gets 256, enough for the 30 elements it has in the next
    // step, so no growth disturbs the offsets checked there.
    const RecordingCommandList first = record({entryFor(list, {0, 64}, buffers[0]), entryFor(list, {0, 10}, buffers[1])});
    ASSERT_EQ(first.copies.size(), 2u);
    EXPECT_EQ(first.copies[0].dst, buffers[0].buffer.get());
    EXPECT_EQ(first.copies[0].src, buffers[0].uploadBuffer.get());

    const RecordingCommandList partly = record({entryFor(list, {64, 64}, buffers[0]), entryFor(list, {10, 30}, buffers[1])});
    ASSERT_EQ(partly.copies.size(), 1u);
    EXPECT_EQ(partly.copies[0].dst, buffers[1].buffer.get());
    // Source and destination use the same offset, the range's start times the stride: 10 * 4 = 40.
    // The size is 20 new elements, 80 bytes.
    EXPECT_EQ(partly.copies[0].dstOffset, 40u);
    EXPECT_EQ(partly.copies[0].srcOffset, 40u);
    EXPECT_EQ(partly.copies[0].size, 80u);
    EXPECT_EQ(partly.barrierCalls.size(), 2u);

    // With no range left to copy, the barrier calls disappear too, instead of being made with a
    // count of zero.
    const RecordingCommandList nothing = record({entryFor(list, {64, 64}, buffers[0]), entryFor(list, {30, 30}, buffers[1])});
    EXPECT_TRUE(nothing.copies.empty());
    EXPECT_TRUE(nothing.barrierCalls.empty());
}

// Up to InlineCopyBytes of new elements are in the staging buffer when
// submit returns (no hand-over to the thread); a larger submission is the
// thread's, and either way the device gets every element.
TEST_F(BufferUploaderTest, SmallSubmissionsAreCopiedAtOnceLargerOnesByTheThread) {
    constexpr uint32_t InlineWords = uint32_t(BufferUploader::InlineCopyBytes / sizeof(uint32_t));
    // Reads the staging buffer from the host, without running any commands. For a submission
    // handed to the thread this is valid after waitForIdle.
    auto staged = [](const DrawBuffer& b, size_t from, size_t count) {
        const auto* words = static_cast<const uint32_t*>(b.uploadBuffer->map());
        std::vector<uint32_t> result(words + from, words + from + count);
        b.uploadBuffer->unmap();
        return result;
    };
    std::vector<uint32_t> list(InlineWords);
    std::iota(list.begin(), list.end(), 1u);
    // The entry is a temporary that ends with this call, which works because the uploader keeps
    // its own copy; the list it points to must live on.
    auto submitOne = [&](const BufferUpload& entry) { uploader->submit(worker.get(), {&entry, 1}); };
    submitOne(entryFor(list, {0, InlineWords}, buffers[0]));
    EXPECT_FALSE(uploader->workPending) << "exactly InlineCopyBytes: copied by the caller";
    EXPECT_EQ(staged(buffers[0], 0, InlineWords), list);
    uploader->waitForIdle();

    // One word more, spread over two entries, goes to the thread.
    std::vector<uint32_t> other(1, 77);
    // The limit applies to the sum over the submission's entries, though neither entry exceeds it
    // alone.
    std::vector<uint32_t> onDevice =
        upload({entryFor(list, {0, InlineWords}, buffers[1]), entryFor(other, {0, 1}, buffers[2])});
    EXPECT_TRUE(std::equal(list.begin(), list.end(), onDevice.begin()));
    EXPECT_EQ(staged(buffers[2], 0, 1), other);

    // Only the new elements count: a few more of a long list are copied at
    // once; a step past the capacity sends the whole list again.
    list.resize(InlineWords + 16);
    std::iota(list.begin() + InlineWords, list.end(), 900000u);
    // Fits without growing, as the first upload of this list left half its size spare.
    submitOne(entryFor(list, {InlineWords, InlineWords + 16}, buffers[1]));
    EXPECT_FALSE(uploader->workPending);
    EXPECT_EQ(staged(buffers[1], InlineWords, 16), std::vector<uint32_t>(list.begin() + InlineWords, list.end()));
    uploader->waitForIdle();
    // Four times the first length is well past the one and a half times that was allocated, so the
    // buffers must grow. The idle wait above comes first because resizing can move the storage
    // that the submitted entry points to.
    list.resize(4 * InlineWords);
    // Every value is renumbered, so elements left from the earlier uploads could not pass the
    // comparison.
    std::iota(list.begin(), list.end(), 5u);
    onDevice = upload({entryFor(list, {InlineWords + 16, 4 * InlineWords}, buffers[1])});
    EXPECT_EQ(uploader->pending[0].range.start, 0u) << "grown: the whole list";
    EXPECT_TRUE(std::equal(list.begin(), list.end(), onDevice.begin()));
}

// Names of the process's threads as the system shows them.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    // Linux lists each thread of the process as a directory here, and its comm file holds the
    // name, cut to 15 characters; "Prism Buffer" fits.
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        // A thread can end between the listing and this open. The read then fails and an empty
        // name is added, which matches nothing the test looks for.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}

TEST_F(BufferUploaderTest, ThreadStartsNamedAndEndsWithTheUploader) {
    uploader->waitForIdle(); // nothing submitted: returns at once
    bool named = false;
    // The name may not be visible as soon as the constructor returns, so the test polls, sleeping
    // at most 200 times 5 ms, about a second, before it gives up.
    for (int attempt = 0; attempt < 200 && !named; attempt++) {
        for (const std::string& name : threadNames()) named |= name == "Prism Buffer";
        if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(named);
    uploader.reset();
    // Here the destructor can run before the new thread has reached its wait. A stop request
    // missed in that window would hang the test, and repeating it 50 times makes the unlucky
    // timing likelier.
    for (int i = 0; i < 50; i++) {
        BufferUploader constructedOnly(device.get()); // destroyed right after construction
    }
    // Checked without polling, so the destructor must wait for its thread to end and not merely
    // ask it to.
    for (const std::string& name : threadNames()) EXPECT_NE(name, "Prism Buffer");
}

} // namespace
