/*
 * Opens, measures and maps a file, then has LocateImageHeaders read the view. Handles stay local
 * until every step has succeeded, so an early return closes them.
 */
#include "platform/image_file.h"

#include <cstdint>

namespace vexa::platform {

ImageMapResult MapImageFile(const char* path, MappedImage& image) {
  // Drops any earlier mapping first, so a failure leaves image empty.
  image = MappedImage();
  UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (!file) return ImageMapResult::CannotOpen;
  const DWORD size = GetFileSize(file.get(), nullptr);
  if (size == INVALID_FILE_SIZE) return ImageMapResult::Failed;
  // An empty file ends here as Failed, since Windows cannot map zero bytes.
  UniqueKernelHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return ImageMapResult::Failed;
  UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return ImageMapResult::Failed;
  const bool isImage = LocateImageHeaders(static_cast<const std::uint8_t*>(view.get()), size, image.headers_);
  // Moved for both outcomes: NotAnImage also keeps its view.
  image.file_ = std::move(file);
  image.mapping_ = std::move(mapping);
  image.view_ = std::move(view);
  return isImage ? ImageMapResult::Mapped : ImageMapResult::NotAnImage;
}

}  // namespace vexa::platform
