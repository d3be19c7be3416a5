// The Google Drive object the engine creates beside the four adapters. It has
// no operations: the engine holds it and never calls it.
#pragma once

namespace brisvane {

class BVDrive {};

}  // namespace brisvane
