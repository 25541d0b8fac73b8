#include "gfx/ref_object.h"

#include "core/log.h"

void RefObject::Release() {
    if (refCount_ <= 0) {
        // Released more often than taken: leaking is safer than a double free.
        LogError("RefObject released with count %d", refCount_);
        return;
    }
    if (--refCount_ == 0) delete this;
}
