#include "core/Queued_Object.h"

#include "core/FramePool.h"

#include <climits>
#include <cstring>
#include <new>

CQueued_Object::CQueued_Object(std::span<const uint8_t> bytes, const CClock_Time& captureTime,
                               int sourceTag)
    : m_sourceTag(sourceTag), m_captureTime(captureTime) {
    // A frame never comes near INT_MAX bytes; a larger span is not a frame and stays empty.
    if (bytes.empty() || bytes.data() == nullptr || bytes.size() > static_cast<size_t>(INT_MAX))
        return;
    std::shared_ptr<uint8_t[]> copy =
        std::allocate_shared_for_overwrite<uint8_t[]>(FramePoolAllocator<uint8_t>(), bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    m_data = std::move(copy);
    m_length = static_cast<int>(bytes.size());
}

CQueued_Object::CQueued_Object(std::span<const uint8_t> bytes, int32_t seconds,
                               int32_t microseconds, int sourceTag)
    : CQueued_Object(bytes, CClock_Time(), sourceTag) {
    m_captureTime.SetFromTimeval(seconds, microseconds);
}

namespace {

// The unit of a frame's block: the object first, its bytes right after it.
struct alignas(CQueued_Object) FrameCell {
    unsigned char bytes[alignof(CQueued_Object)];
};
constexpr size_t kObjectCells =
    (sizeof(CQueued_Object) + sizeof(FrameCell) - 1) / sizeof(FrameCell);

} // namespace

// Inline where the frames are made, as is MakeInBlock: the capture thread makes one a frame.
[[gnu::always_inline]] inline CQueued_Object::CQueued_Object(InBlock,
                                                             std::shared_ptr<const uint8_t[]> data,
                                                             int length,
                                                             const CClock_Time& captureTime,
                                                             int sourceTag)
    : m_length(length), m_sourceTag(sourceTag), m_data(std::move(data)), m_captureTime(captureTime),
      m_inBlockOfBytes(true) {}

[[gnu::always_inline]] inline std::unique_ptr<CQueued_Object>
CQueued_Object::MakeInBlock(std::span<const uint8_t> bytes, const CClock_Time& captureTime,
                            int sourceTag) {
    if (bytes.empty() || bytes.data() == nullptr || bytes.size() > static_cast<size_t>(INT_MAX))
        return std::make_unique<CQueued_Object>(bytes, captureTime, sourceTag);
    const size_t cells = kObjectCells + (bytes.size() + sizeof(FrameCell) - 1) / sizeof(FrameCell);
    std::shared_ptr<FrameCell[]> block =
        std::allocate_shared_for_overwrite<FrameCell[]>(FramePoolAllocator<FrameCell>(), cells);
    void* objectRoom = block.get();
    auto* data = reinterpret_cast<uint8_t*>(block.get() + kObjectCells);
    std::memcpy(data, bytes.data(), bytes.size());
    // The object holds the block it lives in; its deletion hands that reference on (below).
    std::shared_ptr<const uint8_t[]> shared(std::move(block), data);
    return std::unique_ptr<CQueued_Object>(::new (objectRoom) CQueued_Object(
        InBlock{}, std::move(shared), static_cast<int>(bytes.size()), captureTime, sourceTag));
}

std::unique_ptr<CQueued_Object> CQueued_Object::Make(std::span<const uint8_t> bytes,
                                                     const CClock_Time& captureTime,
                                                     int sourceTag) {
    return MakeInBlock(bytes, captureTime, sourceTag);
}

std::unique_ptr<CQueued_Object> CQueued_Object::Make(std::span<const uint8_t> bytes,
                                                     int32_t seconds, int32_t microseconds,
                                                     int sourceTag) {
    CClock_Time captureTime;
    captureTime.SetFromTimeval(seconds, microseconds);
    return MakeInBlock(bytes, captureTime, sourceTag);
}

std::unique_ptr<CQueued_Object> CQueued_Object::MakeView(std::shared_ptr<const uint8_t[]> bytes,
                                                         size_t length, int32_t seconds,
                                                         int32_t microseconds, int sourceTag) {
    std::unique_ptr<CQueued_Object> frame;
    if (!bytes || length == 0 || length > static_cast<size_t>(INT_MAX))
        frame = std::make_unique<CQueued_Object>();
    else
        frame.reset(
            new CQueued_Object(InView{}, std::move(bytes), static_cast<int>(length), sourceTag));
    frame->m_sourceTag = sourceTag;
    frame->m_captureTime.SetFromTimeval(seconds, microseconds);
    return frame;
}

void* CQueued_Object::operator new(size_t bytes) {
    return frame_pool::Allocate(bytes);
}

void CQueued_Object::operator delete(void* frame, size_t bytes) noexcept {
    frame_pool::Free(frame, bytes);
}

void CQueued_Object::operator delete(CQueued_Object* frame, std::destroying_delete_t) noexcept {
    if (!frame->m_inBlockOfBytes) {
        frame->~CQueued_Object();
        frame_pool::Free(frame, sizeof(CQueued_Object));
        return;
    }
    // The block outlives the object: it goes back to the pool with its last reference, here or
    // with the last row that kept the bytes.
    const std::shared_ptr<const uint8_t[]> block = std::move(frame->m_data);
    frame->~CQueued_Object();
}
