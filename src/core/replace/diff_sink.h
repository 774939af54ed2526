#pragma once
// The preview that shows the changes themselves: each file that would change, with its
// bytes as read and as a run would write them.

#include <string_view>

#include "core/replace/preview_sink.h"

namespace skorvane {

class DiffSink : public PreviewSink {
  protected:
    void WouldChange(const ScannedFile& file) override;
    virtual void Changes(const ListedFile& file, std::string_view before,
                         std::string_view after) = 0;
};

}  // namespace skorvane
