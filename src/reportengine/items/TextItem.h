#pragma once
// A text object: literal text with [expressions] (or the value of its bound
// field), its font, alignment, colours and frame.
#include "reportengine/items/ReportItem.h"
#include <QColor>
#include <QFont>

namespace reportengine {

enum class HAlign { Left, Right, Center, Justify };
enum class VAlign { Top, Center, Bottom };

struct FontSpec {
  QString family = QStringLiteral("Arial");
  double sizePt = 10.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor color = Qt::black;
  // The font to draw with at 96 device pixels per inch.
  QFont toFont() const;
  bool operator==(const FontSpec&) const = default;
};

class TextItem : public ReportItem {
 public:
  TextItem() = default;
  ItemKind kind() const override { return ItemKind::Text; }
  std::unique_ptr<ReportItem> clone() const override { return std::make_unique<TextItem>(*this); }

  QString text() const { return m_text; }
  void setText(const QString& t) { m_text = t; }
  FontSpec& font() { return m_font; }
  const FontSpec& font() const { return m_font; }
  void setFont(const FontSpec& f) { m_font = f; }
  HAlign hAlign() const { return m_hAlign; }
  void setHAlign(HAlign a) { m_hAlign = a; }
  VAlign vAlign() const { return m_vAlign; }
  void setVAlign(VAlign a) { m_vAlign = a; }
  // Invalid colour: transparent.
  QColor background() const { return m_background; }
  void setBackground(const QColor& c) { m_background = c; }
  bool frame() const { return m_frame; }
  void setFrame(bool f) { m_frame = f; }
  bool wordWrap() const { return m_wordWrap; }
  void setWordWrap(bool w) { m_wordWrap = w; }
  // Qt alignment flags of hAlign, vAlign and word wrap.
  int alignmentFlags() const;

 private:
  QString m_text;
  FontSpec m_font;
  HAlign m_hAlign = HAlign::Left;
  VAlign m_vAlign = VAlign::Top;
  QColor m_background;
  bool m_frame = false;
  bool m_wordWrap = true;
};

}  // namespace reportengine
