// Large images of a vetting in memory of their own, backed by huge pages where the system
// offers them.
#include "internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// OpenCV's mark for a step that the allocator is to work out.
constexpr std::size_t kAutoStep = 0x7fffffff;

// A mapping of at least `size` bytes that starts on a huge-page boundary, so that every whole
// huge page of it can be one; the part of the last huge page beyond the end stays unmapped.
void* MapAligned(std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t length = (size + page - 1) / page * page;
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    return nullptr;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) {
    munmap(raw, aligned - start);
  }
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) {
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  }
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

class HugePageAllocator final : public cv::MatAllocator {
 public:
  explicit HugePageAllocator(std::size_t least) : least_(least) {}

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step,
                         cv::AccessFlag, cv::UMatUsageFlags) const override {
    std::size_t total = static_cast<std::size_t>(CV_ELEM_SIZE(type));
    for (int i = dims - 1; i >= 0; --i) {
      if (step != nullptr) {
        if (data0 != nullptr && step[i] != kAutoStep) {
          CV_Assert(total <= step[i]);
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= static_cast<std::size_t>(sizes[i]);
    }
    auto* u = new cv::UMatData(this);
    if (data0 != nullptr) {
      u->data = u->origdata = static_cast<uchar*>(data0);
      u->flags |= cv::UMatData::USER_ALLOCATED;
    } else if (total >= least_) {
      void* mapped = MapAligned(total);
      if (mapped == nullptr) {
        delete u;
        CV_Error(cv::Error::StsNoMem, "out of memory");
      }
      u->data = u->origdata = static_cast<uchar*>(mapped);
    } else {
      u->data = u->origdata = static_cast<uchar*>(cv::fastMalloc(total));
    }
    u->size = total;
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override {
    return u != nullptr;
  }

  void deallocate(cv::UMatData* u) const override {
    if (u == nullptr) {
      return;
    }
    CV_Assert(u->urefcount == 0 && u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
      if (u->size >= least_) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        munmap(u->origdata, (u->size + page - 1) / page * page);
      } else {
        cv::fastFree(u->origdata);
      }
      u->origdata = nullptr;
    }
    delete u;
  }

 private:
  std::size_t least_;
};

}  // namespace

HugePageImages::HugePageImages() : previous_(cv::Mat::getDefaultAllocator()) {
  // Never destroyed: an image made under it may outlive every other object.
  static HugePageAllocator* const allocator = new HugePageAllocator(kHugePage);
  cv::Mat::setDefaultAllocator(allocator);
}

HugePageImages::~HugePageImages() { cv::Mat::setDefaultAllocator(previous_); }
