#pragma once
// Fixed-size binary records: the base, and the two id kinds concrete record types extend.
//
//   struct Score : IntIdRecordItem {
//     int32_t best = 0;
//     int GetItemSize() const override { return IntIdRecordItem::GetItemSize() + 4; }
//     bool ToData(Buffer& b, int& i, int n) override { return IntIdRecordItem::ToData(b, i, n) && ByteUtil::PutInt(b, i, best); }
//     bool FromData(const Buffer& b, int& i, int n) override { IntIdRecordItem::FromData(b, i, n); best = ByteUtil::GetInt(b, i); return true; }
//   };
#include <cstdint>
#include <string>
#include <typeinfo>

#include "util/ByteUtil.h"

std::string DemangledTypeName(const std::type_info& type);

class RecordItem {
 public:
  using Buffer = ByteUtil::Buffer;
  static constexpr int HEAD_SIZE_MIN = 36;
  static constexpr int BYTE_PER_INT = 4;

  // Byte offset of the record in its file; -1 until it has been written.
  int32_t position = -1;

  virtual ~RecordItem() = default;
  virtual int GetVersion() const { return 0; }
  virtual int GetHeadSize() const { return HEAD_SIZE_MIN; }
  virtual int GetItemSize() const = 0;
  virtual bool IsIntId() const = 0;
  virtual std::string GetStringId() const = 0;
  virtual void SetStringId(const std::string& id) = 0;
  virtual int GetIntId() const = 0;
  virtual void SetIntId(int id) = 0;
  // Reads / writes the record from `index` on, advancing it; `count` is the record size.
  // False when the record cannot be read or written (logged).
  virtual bool FromData(const Buffer& buffer, int& index, int count) = 0;
  virtual bool ToData(Buffer& buffer, int& index, int count) = 0;
  virtual std::string ToString() const;
};

class IntIdRecordItem : public RecordItem {
 public:
  int32_t intId = 0;
  int GetItemSize() const override { return BYTE_PER_INT; }
  bool IsIntId() const override { return true; }
  std::string GetStringId() const override { return ""; }
  void SetStringId(const std::string&) override {}
  int GetIntId() const override { return intId; }
  void SetIntId(int id) override { intId = id; }
  bool FromData(const Buffer& buffer, int& index, int count) override;
  bool ToData(Buffer& buffer, int& index, int count) override;
  std::string ToString() const override;
};

class StringIdRecordItem : public RecordItem {
 public:
  static constexpr int32_t MAX_ID_LENGTH = 16;
  std::string stringId;
  int GetItemSize() const override { return MAX_ID_LENGTH; }
  bool IsIntId() const override { return false; }
  std::string GetStringId() const override { return stringId; }
  void SetStringId(const std::string& id) override { stringId = id; }
  int GetIntId() const override { return 0; }
  void SetIntId(int) override {}
  bool FromData(const Buffer& buffer, int& index, int count) override;
  bool ToData(Buffer& buffer, int& index, int count) override;
  std::string ToString() const override;
};
