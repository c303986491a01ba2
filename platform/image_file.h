// An executable file mapped read-only as a whole, with its headers located
// (the record of a main executable on the 9x family is made from its file).
#ifndef VEXA_PLATFORM_IMAGE_FILE_H
#define VEXA_PLATFORM_IMAGE_FILE_H

#include "platform/image_headers.h"
#include "platform/unique_handle.h"

namespace vexa::platform {

enum class ImageMapResult {
  Mapped,      // headers located; view, mapping and file stay open in the MappedImage
  CannotOpen,  // the file could not be opened
  NotAnImage,  // mapped, but no image (the view stays mapped until the MappedImage goes)
  Failed,      // the size query, the mapping or the view failed; nothing stays open
};

class MappedImage {
 public:
  const ImageHeaders& headers() const { return headers_; }

 private:
  friend ImageMapResult MapImageFile(const char* path, MappedImage& image);
  UniqueFile file_;
  UniqueKernelHandle mapping_;
  UniqueView view_;
  ImageHeaders headers_ = {};
};

// Opens path for reading (others may read too) and maps all of it.
ImageMapResult MapImageFile(const char* path, MappedImage& image);

}  // namespace vexa::platform

#endif
