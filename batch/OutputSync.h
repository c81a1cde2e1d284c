#pragma once
// The end of a run's promise that every result is on the device: greylab-batch writes its
// files without waiting for the device (formats::Durability::SyncedByCaller) and syncs each
// file system that holds a result once, after the last file, with syncfs(2).

#include <optional>
#include <string>
#include <vector>

#include "batch/OutputPaths.h"

namespace greylab::batch {

// Syncs the file system of every folder a result was written to, each file system once.
// Returns nothing when all are synced, otherwise the failure's message.
std::optional<std::string> syncOutputFileSystems(const std::vector<OutputTarget>& outputs);

}  // namespace greylab::batch
