/*
 * Records points, lines, triangles and text into per-layer lists that the frame code later turns
 * into batches. Vertices pass from beginPrimitive through addVertex to endPrimitive, and take on
 * the matrix and alpha in force at that moment, so later stack changes do not touch them. The
 * stacks start with a base entry from the constructor, and pushes and pops must balance above it.
 * pushLayer creates the lists of a new layer, which the context owns until its destructor. Text is
 * kept as offsets into one shared character buffer, because that buffer can move as it grows.
 */
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "prism/gizmo/context.h"

namespace Prism {

// ---- allocation ----

namespace {
// Process-wide and read again at release time, so replace it only while no block is outstanding;
// otherwise a block would go back to an allocator that did not hand it out.
GizmoAllocator currentAllocator{std::malloc, std::free};
} // namespace

void setGizmoAllocator(const GizmoAllocator& allocator) { currentAllocator = allocator; }
const GizmoAllocator& gizmoAllocator() { return currentAllocator; }

// Over-allocates so that the result can be rounded up and the raw pointer stored in the 8 bytes
// below it. With alignment 16 and raw 0x1001, after is 0x1009, the result is 0x1010 and raw is
// saved at 0x1008. The mask needs a power-of-two alignment. Running out of memory aborts, so
// callers get no null back.
void* gizmoAlignedAlloc(size_t bytes, size_t alignment) {
    char* raw = static_cast<char *>(currentAllocator.allocate(bytes + alignment + 7));
    if (!raw) {
        std::fprintf(stderr, "[gizmo] Out of memory: could not allocate %zu bytes\n", bytes);
        std::abort();
    }
    const uintptr_t after = reinterpret_cast<uintptr_t>(raw) + 8;
    char* aligned = reinterpret_cast<char *>((after + alignment - 1) & ~uintptr_t(alignment - 1));
    // memcpy because this slot need not be aligned for a pointer when the requested alignment is
    // below 8.
    std::memcpy(aligned - 8, &raw, sizeof raw);
    return aligned;
}

// Accepts null, or a block from gizmoAlignedAlloc: the 8 bytes before any other pointer hold no
// raw address to release.
void gizmoAlignedFree(void* block) {
    if (!block) return;
    void* raw;
    std::memcpy(&raw, static_cast<char *>(block) - 8, sizeof raw);
    currentAllocator.release(raw);
}

namespace {
// Placement new on an aligned block, so the list must be destroyed through deleteList and not with
// a plain delete.
template <class T> GizmoArray<T>* newList() {
    return new (gizmoAlignedAlloc(sizeof(GizmoArray<T>), 8)) GizmoArray<T>();
}
template <class T> void deleteList(GizmoArray<T>* list) {
    list->~GizmoArray<T>();
    gizmoAlignedFree(list);
}

// Null selects the process-wide context inside gizmoContext.
GizmoContext* current = nullptr;
} // namespace

GizmoContext& gizmoContext() {
    static GizmoContext processWide;
    return current ? *current : processWide;
}

// Returns the context that was in effect, which is not null even if none was set, so it can be
// handed back later to restore it. Passing null goes back to the process-wide context.
GizmoContext* setGizmoContext(GizmoContext* context) {
    GizmoContext* previous = current ? current : &gizmoContext();
    current = context;
    return previous;
}

// Scales the alpha in the low byte and keeps the other three. 0xFF0000FF at factor 0.5 gives
// 127.5, truncated to 127, hence 0xFF00007F. The result is masked, not clamped, so the factor
// belongs in 0 to 1.
uint32_t gizmoFade(uint32_t colour, float factor) {
    const float alpha = static_cast<float>(colour & 0xFF) / 255.0f * factor * 255.0f;
    return (colour & 0xFFFFFF00u) | (static_cast<uint32_t>(static_cast<int32_t>(alpha)) & 0xFF);
}

// ---- construction ----

GizmoContext::GizmoContext() : hotDepth(FLT_MAX) {
    colourStack.push_back(0xFFFFFFFF);
    alphaStack.push_back(1.0f);
    sizeStack.push_back(1.0f);
    sortingStack.push_back(false);
    matrixStack.push_back(GizmoMat4(1.0f));
    // Layer 0 gets its lists here, so there is a current layer to draw into before the first
    // explicit pushLayer.
    pushLayer(0);
    idStack.push_back(0x811C9DC5u);
}

GizmoContext::~GizmoContext() {
    // The arrays hold plain pointers and do not free what they point at.
    for (auto& set : vertexLists)
        for (GizmoArray<GizmoVertex>* list : set) deleteList(list);
    for (GizmoArray<GizmoTextItem>* list : textLists) deleteList(list);
}

// ---- stacks ----

void GizmoContext::pushSorting(bool sorted) {
    sortingStack.push_back(sorted);
    // The flag doubles as the index into vertexLists: 0 is drawn in submission order, 1 is
    // depth-sorted by sortAndBatch.
    currentSet = sorted;
}
void GizmoContext::popSorting() {
    sortingStack.pop_back();
    // Reads the entry below the popped one, so the base entry must stay on the stack.
    currentSet = sortingStack.back();
}
void GizmoContext::setSorting(bool sorted) {
    sortingStack.back() = sorted;
    currentSet = sorted;
}

// Multiplies on the right, so m acts on a point before the transforms already there. It changes
// the top entry in place; push first if the old matrix is needed again.
void GizmoContext::multiplyMatrix(const GizmoMat4& m) { matrixStack.back() = matrixStack.back() * m; }
void GizmoContext::multiplyMatrix(const GizmoMat3& m) { multiplyMatrix(GizmoMat4(m)); }
void GizmoContext::rotate(const GizmoVec3& axis, float angle) { multiplyMatrix(rotationMatrix(axis, angle)); }
void GizmoContext::scale(float x, float y, float z) { multiplyMatrix(scaleMatrix({x, y, z})); }
void GizmoContext::translate(float x, float y, float z) { translate(GizmoVec3(x, y, z)); }
void GizmoContext::translate(const GizmoVec3& t) { multiplyMatrix(translationMatrix(t)); }

uint32_t GizmoContext::layerIndex(uint32_t id) const {
    for (uint32_t i = 0; i < layerIds.size; ++i)
        if (layerIds[i] == id) return i;
    return UINT32_MAX;
}

// Makes a layer current, creating its lists the first time the id is seen. Ids seen before reuse
// their lists, so drawing can return to a layer several times in a frame.
void GizmoContext::pushLayer(uint32_t id) {
    uint32_t index = layerIndex(id);
    if (index == UINT32_MAX) {
        index = layerIds.size;
        layerIds.push_back(id);
        // Three lists per set keep the layout index = layer * 3 + kind, on which endFrame,
        // sortAndBatch and appendContext depend. Layer 2 owns entries 6 to 8.
        for (int kind = 0; kind < 3; ++kind)
            for (auto& set : vertexLists) set.push_back(newList<GizmoVertex>());
        textLists.push_back(newList<GizmoTextItem>());
    }
    layerStack.push_back(id);
    currentLayer = index;
}

void GizmoContext::popLayer() {
    layerStack.pop_back();
    // The stack stores ids, not indices, so the index is looked up again. A layer must remain
    // below the popped one.
    currentLayer = layerIndex(layerStack.back());
}

namespace {
// Bytes are read as signed, so 0x80 and above are sign-extended before the xor: 0x80 enters as
// 0xFFFFFF80. Changing that would change the ids of non-ASCII text. Zero bytes return the seed
// itself.
uint32_t fnv1a(uint32_t seed, const void* bytes, size_t count) {
    uint32_t h = seed;
    const auto* p = static_cast<const signed char *>(bytes);
    for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<uint32_t>(static_cast<int32_t>(p[i]))) * 16777619u;
    return h;
}
} // namespace

// Seeding with the current id makes the same label give different ids under different parents. The
// terminator is not hashed.
uint32_t GizmoContext::gizmoId(const char* text) const { return fnv1a(currentId(), text, std::strlen(text)); }
uint32_t GizmoContext::gizmoId(int32_t value) const { return fnv1a(currentId(), &value, sizeof value); }
// Hashes the address, not what it points at.
uint32_t GizmoContext::gizmoId(const void* pointer) const { return fnv1a(currentId(), &pointer, sizeof pointer); }

// ---- primitive assembly ----

GizmoVec3 GizmoContext::transformed(const GizmoVec3& position) const {
    // The base matrix is never applied, even after setMatrix changed it.
    return matrixStack.size >= 2 ? matrixStack.back() * position : position;
}

uint32_t GizmoContext::faded(uint32_t colour) const { return gizmoFade(colour, currentAlpha()); }

void GizmoContext::beginPrimitive(GizmoPrimitiveMode mode) {
    // Indexed by the mode's numeric value, so the entries must stay in the order of
    // GizmoPrimitiveMode. Strips and loops map to the plain list they are expanded into.
    static constexpr GizmoPrimitive kinds[] = {GizmoNoPrimitive, GizmoPoints, GizmoLines, GizmoLines,
                                               GizmoLines, GizmoTriangles, GizmoTriangles};
    primitiveMode = mode;
    primitiveVertexCount = 0;
    if (mode != GizmoPrimitiveMode::None) primitive = kinds[static_cast<uint32_t>(mode)];
    // Remembers where this primitive starts in a list it shares with earlier ones; endPrimitive
    // needs it to close a loop.
    firstVertex = primitive == GizmoNoPrimitive ? 0 : currentList().size;
}

// Expands strips while storing. A line strip A, B, C becomes A B B C, and a triangle strip A, B,
// C, D becomes A B C B C D. Outside a primitive the vertex is counted but not stored.
void GizmoContext::addVertex(const GizmoVec3& position, float size, uint32_t colour) {
    const GizmoVertex vertex{transformed(position), size, faded(colour)};
    if (primitiveMode != GizmoPrimitiveMode::None) {
        GizmoArray<GizmoVertex>& list = currentList();
        // Strips and loops are stored as plain line and triangle lists.
        if ((primitiveMode == GizmoPrimitiveMode::LineStrip || primitiveMode == GizmoPrimitiveMode::LineLoop) &&
            primitiveVertexCount > 1) {
            list.push_back(list.back());
            ++primitiveVertexCount;
        } else if (primitiveMode == GizmoPrimitiveMode::TriangleStrip && primitiveVertexCount >= 3) {
            list.push_back(list[list.size - 2]);
            // The same expression picks the next vertex, since the push before it lengthened the
            // list: with A B C stored, the first copies B and this one copies C.
            list.push_back(list[list.size - 2]);
            primitiveVertexCount += 2;
        }
        list.push_back(vertex);
    }
    ++primitiveVertexCount;
}

void GizmoContext::endPrimitive() {
    // The count check keeps back() off a list that received nothing. A loop A, B, C, stored as A B
    // B C, gains C A here.
    if (primitiveVertexCount != 0 && primitiveMode == GizmoPrimitiveMode::LineLoop) {
        GizmoArray<GizmoVertex>& list = currentList();
        list.push_back(list.back());
        list.push_back(list[firstVertex]);
    }
    primitiveMode = GizmoPrimitiveMode::None;
    primitive = GizmoNoPrimitive;
}

// ---- text ----

void GizmoContext::textItem(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags,
                            uint32_t offset, uint32_t length) {
    // The item's fields take length before offset, the reverse of the parameter order.
    textLists[currentLayer]->push_back({transformed(position), size, faded(colour), flags, length, offset});
}

namespace {
// Formats into the buffer's tail: the item's length, 0 on a formatting error
// (which stores an empty string).
uint32_t formatInto(GizmoArray<char>& buffer, const char* format, va_list args) {
    va_list measure;
    // Measuring consumes a va_list, so it runs on a copy and args stays usable for the real
    // formatting.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    const uint32_t start = buffer.size;
    if (length < 0) {
        buffer.push_back('\0');
        return 0;
    }
    // One extra character for the terminator, which the returned length leaves out.
    buffer.resize(start + static_cast<uint32_t>(length) + 1);
    std::vsnprintf(buffer.data + start, static_cast<size_t>(length) + 1, format, args);
    buffer.back() = '\0';
    return static_cast<uint32_t>(length);
}
} // namespace

const char* GizmoContext::formattedText(const GizmoVec3& position, float size, uint32_t colour,
                                        uint32_t flags, const char* format, va_list args) {
    // Read before formatting, which grows the buffer: this is where the new text will start.
    const uint32_t offset = textBuffer.size;
    textItem(position, size, colour, flags, offset, formatInto(textBuffer, format, args));
    // This is the start of the shared buffer; the item's own text lies at offset. Later text may
    // move the buffer and invalidate the pointer.
    return textBuffer.data;
}

const char* GizmoContext::gizmoText(const GizmoVec3& position, uint32_t flags, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = formattedText(position, currentSize(), currentColour(), flags, format, args);
    va_end(args);
    return text;
}

const char* GizmoContext::gizmoText(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags,
                                    const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = formattedText(position, size, colour, flags, format, args);
    va_end(args);
    return text;
}

// Copies the half-open range from begin to end, which needs no terminator of its own. end must not
// precede begin, as the difference is stored unsigned.
const char* GizmoContext::gizmoTextRange(const GizmoVec3& position, float size, uint32_t colour,
                                         uint32_t flags, const char* begin, const char* end) {
    const uint32_t offset = textBuffer.size;
    const auto length = static_cast<uint32_t>(end - begin);
    textBuffer.append(begin, length);
    textBuffer.push_back('\0');
    textItem(position, size, colour, flags, offset, length);
    return textBuffer.data;
}

} // namespace Prism
