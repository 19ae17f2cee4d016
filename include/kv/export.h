// Marks an entry point exported by a deliverable under its exact name.
#pragma once

#define KV_EXPORT extern "C" __attribute__((visibility("default")))
