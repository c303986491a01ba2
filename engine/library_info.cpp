/*
 * Packs the library-wide values into a read-only report item that the host reads by name through
 * GetValue. The constructor copies the texts into strings of its own, so the item does not depend
 * on the caller's values after it is made.
 */
#include "engine/library_info.h"

#include <string>

#include "engine/report_item_base.h"

namespace vexa::engine {

namespace {

class CLibraryInfo final : public ReportItemBase<CLibraryInfo> {
 public:
  explicit CLibraryInfo(const library::LibraryInfoValues& v)
      : description_(v.description), releaseDate_(v.releaseDate), version_(v.version), total_(v.total) {}

  static const ItemProperty<CLibraryInfo> kProperties[4];
  static constexpr HRESULT kUnknownName = E_FAIL;

 private:
  // Property readers hand out pointers to these strings, and StoreTextVariant copies the text
  // before GetValue returns. Being const, they can be read without a lock.
  const std::string description_;
  const std::string releaseDate_;
  const long version_;
  const long total_;
};

const ItemProperty<CLibraryInfo> CLibraryInfo::kProperties[4] = {
    {"Version", [](const CLibraryInfo& i) { return PropertyValue::Integer(i.version_); }},
    {"Description", [](const CLibraryInfo& i) { return PropertyValue::Text(i.description_); }},
    {"Total", [](const CLibraryInfo& i) { return PropertyValue::Integer(i.total_); }},
    {"ReleaseDate", [](const CLibraryInfo& i) { return PropertyValue::Text(i.releaseDate_); }},
};

}  // namespace

IReportItem* MakeLibraryInfo(const library::LibraryInfoValues& values) {
  return NewReportItem<CLibraryInfo>(values);
}

}  // namespace vexa::engine
