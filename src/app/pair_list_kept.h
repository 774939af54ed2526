#pragma once
// The list window's rows and its choice of order, kept between starts.

#include "core/replace/blocks.h"

namespace skorvane::app {

ReplaceList KeptPairList();
void KeepPairList(const ReplaceList& list);

}  // namespace skorvane::app
