#pragma once
// A picture object: an image kept in the template, or the image stored in a
// blob field it is bound to, scaled to fit its frame keeping its proportions.
#include "reportengine/items/ReportItem.h"
#include <QByteArray>

namespace reportengine {

class PictureItem : public ReportItem {
 public:
  PictureItem() = default;
  ItemKind kind() const override { return ItemKind::Picture; }
  std::unique_ptr<ReportItem> clone() const override { return std::make_unique<PictureItem>(*this); }

  // Encoded image (PNG, BMP, JPEG ...) used when the object is not bound.
  QByteArray imageData() const { return m_image; }
  void setImageData(const QByteArray& bytes) { m_image = bytes; }
  bool centered() const { return m_centered; }
  void setCentered(bool c) { m_centered = c; }
  // Opaque pictures paint their frame white first.
  bool opaque() const { return m_opaque; }
  void setOpaque(bool o) { m_opaque = o; }

 private:
  QByteArray m_image;
  bool m_centered = false;
  bool m_opaque = false;
};

}  // namespace reportengine
