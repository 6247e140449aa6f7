#include "core/Queued_Object.h"

#include "core/FramePool.h"

#include <climits>
#include <cstring>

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

void* CQueued_Object::operator new(size_t bytes) {
    return frame_pool::Allocate(bytes);
}

void CQueued_Object::operator delete(void* frame, size_t bytes) noexcept {
    frame_pool::Free(frame, bytes);
}
