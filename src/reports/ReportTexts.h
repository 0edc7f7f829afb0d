#pragma once
// Builders shared by the module's report layouts: the Arial fonts they use
// and text objects placed on a band.
#include "reportengine/Report.h"

namespace reports {

reportengine::FontSpec Arial(double sizePt, bool bold = false, bool italic = false);

// A text object of band at the given place, with its content and font.
reportengine::TextItem* AddText(reportengine::Band* band, const QString& name, double left, double top,
                                double width, double height, const QString& content,
                                const reportengine::FontSpec& font);

}  // namespace reports
