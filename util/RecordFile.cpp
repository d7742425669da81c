/*
 * Gives record files of every type one folder, under the current engine's save directory or else
 * the default, and one read buffer allocated on first use.
 */
#include "util/RecordFile.h"

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/ProcessState.h"

namespace record_file_detail {

std::string SaveDirectory() {
  engine::Engine* e = engine::Engine::currentOrNull();
  std::string base = e ? e->saveDir() : engine::Paths::DefaultSaveDir();
  return engine::FileUtil::Join(base, "Records");
}


std::vector<uint8_t>& SharedReadBuffer() {
  static std::vector<uint8_t> sReadBuffer(READ_BUFFER_CAPACITY, 0);
  return sReadBuffer;
}

}  // namespace record_file_detail
