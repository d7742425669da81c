/*
 * Turns the ids of binary records into bytes and back through ByteUtil at the caller's index, and
 * describes records as text, with each id kind extending the base description.
 */
#include "util/RecordItem.h"

#include <cxxabi.h>

#include <cstdlib>

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : type.name();
  // __cxa_demangle hands back malloc memory, so it is freed once copied; free accepts the null
  // left by a failure.
  std::free(d);
  return out;
}

std::string RecordItem::ToString() const {
  // typeid on *this yields the dynamic type, so a derived record prints its own name.
  return DemangledTypeName(typeid(*this)) + ": position=" + std::to_string(position);
}

bool IntIdRecordItem::FromData(const Buffer& buffer, int& index, int) {
  intId = ByteUtil::GetInt(buffer, index);
  return true;
}

bool IntIdRecordItem::ToData(Buffer& buffer, int& index, int) { return ByteUtil::PutInt(buffer, index, intId); }

std::string IntIdRecordItem::ToString() const { return RecordItem::ToString() + ": id=" + std::to_string(intId); }

bool StringIdRecordItem::FromData(const Buffer& buffer, int& index, int) {
  stringId = ByteUtil::GetString(buffer, index, MAX_ID_LENGTH);
  return true;
}

bool StringIdRecordItem::ToData(Buffer& buffer, int& index, int) {
  return ByteUtil::PutString(buffer, index, stringId, MAX_ID_LENGTH, true);
}

std::string StringIdRecordItem::ToString() const { return RecordItem::ToString() + ": id=" + stringId; }
