/*
 * Turns a help panel, or the list of all panels, into HTML for the help window's text browser. A
 * panel's blocks are written in order, their spans escaped first and then wrapped in emphasis and
 * link tags. Panels refer to each other by "panel:" URLs, which helpLinkUrl writes and
 * helpLinkTarget reads back. Nothing is kept between calls.
 */
#include "platform/qt/helpHtml.h"

#include <QCollator>
#include <algorithm>
#include <vector>

namespace {

// The size is passed along, so a zero byte inside the text does not cut it short.
QString escaped(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toHtmlEscaped(); }

// Opening and closing markup of an emphasis style 1-9.
std::pair<QString, QString> emphasisMarkup(int emphasis) {
  switch (emphasis) {
    case 1: return {"<i>", "</i>"};
    case 2: return {"<b>", "</b>"};
    case 3: return {"<b><i>", "</i></b>"};
    case 4: return {"<span style=\"color:#0000c0\">", "</span>"};
    case 5: return {"<u>", "</u>"};
    case 6: return {"<u><i>", "</i></u>"};
    case 7: return {"<u><b>", "</b></u>"};
    case 8: return {"<span style=\"color:#c00000\">", "</span>"};
    case 9: return {"<span style=\"color:#d020a0\">", "</span>"};
    default: return {"", ""};
  }
}

// keepLineEnds: inside <pre> the line ends stand as they are; elsewhere each becomes a <br>.
QString spansHtml(const std::vector<HelpSpan>& spans, bool keepLineEnds) {
  QString html;
  for (const HelpSpan& s : spans) {
    // Escaping comes before any tag is added; done later, it would turn the line break, emphasis
    // and link tags into visible text.
    QString text = escaped(s.text);
    if (!keepLineEnds) text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    auto [open, close] = emphasisMarkup(s.emphasis);
    text = open + text + close;
    // Both values go in with one arg call, so a %1 or %2 in the help text is not taken for a place
    // marker.
    if (s.link) text = QStringLiteral("<a href=\"%1\">%2</a>").arg(helpLinkUrl(s.link), text);
    html += text;
  }
  return html;
}

}  // namespace

QString helpLinkUrl(unsigned long panelId) { return QStringLiteral("panel:%1").arg(panelId); }

unsigned long helpLinkTarget(const QString& url) {
  if (!url.startsWith(QStringLiteral("panel:"))) return 0;
  bool ok = false;
  // "panel:12" gives 12; "panel:" and "panel:x" do not convert and give 0, which the help window's
  // link handler ignores.
  unsigned long id = url.mid(6).toULong(&ok);
  return ok ? id : 0;
}

QString helpPanelHtml(const HelpPanel& panel) {
  QString html = QStringLiteral("<h2>%1</h2>\n").arg(escaped(panel.title));
  std::vector<bool> itemOpen;  // per open list: whether an <li> is open
  // Kept in step with itemOpen: one entry per open list, the innermost last.
  std::vector<bool> compact;
  for (const HelpBlock& b : panel.blocks) {
    switch (b.kind) {
      case HelpBlock::paragraph:
        html += QStringLiteral("<p>%1</p>\n").arg(spansHtml(b.spans, false));
        break;
      case HelpBlock::note:
        html += QStringLiteral("<p><b>%1</b> %2</p>\n").arg(escaped(b.label), spansHtml(b.spans, false));
        break;
      case HelpBlock::subheading:
        // The first arg fills both %1 markers with the level, at most 6 since HTML has no deeper
        // heading. The text goes in last, so its own percent signs are left alone.
        html += QStringLiteral("<h%1>%2</h%1>\n").arg(std::min(b.level, 6)).arg(spansHtml(b.spans, false));
        break;
      case HelpBlock::listBegin:
        html += b.ordered ? QStringLiteral("<ol>\n") : QStringLiteral("<ul>\n");
        itemOpen.push_back(false);
        compact.push_back(b.compact);
        break;
      case HelpBlock::listItem:
        if (!itemOpen.empty()) {
          // An item stays open until the next item or the end of its list, so a list that begins
          // in between is nested inside it.
          if (itemOpen.back()) html += QStringLiteral("</li>\n");
          itemOpen.back() = true;
        }
        html += compact.empty() || compact.back() ? QStringLiteral("<li>") : QStringLiteral("<li style=\"margin-top:8px\">");
        html += spansHtml(b.spans, false);
        break;
      case HelpBlock::listEnd:
        if (!itemOpen.empty()) {
          if (itemOpen.back()) html += QStringLiteral("</li>\n");
          itemOpen.pop_back();
          compact.pop_back();
        }
        html += b.ordered ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
        break;
      case HelpBlock::lines:
        html += QStringLiteral("<p align=\"%1\">%2</p>\n").arg(QString::fromStdString(b.align), spansHtml(b.spans, false));
        break;
      case HelpBlock::example:
        html += QStringLiteral("<pre>%1</pre>\n").arg(spansHtml(b.spans, true));
        break;
    }
  }
  return html;
}

QString helpIndexHtml(const HelpDocument& document) {
  std::vector<const HelpPanel*> panels;
  for (const HelpPanel& p : document.panels) panels.push_back(&p);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Titles that compare equal, such as two differing only in case, keep the document's order.
  std::stable_sort(panels.begin(), panels.end(), [&](const HelpPanel* a, const HelpPanel* b) {
    return collator.compare(QString::fromStdString(a->title), QString::fromStdString(b->title)) < 0;
  });
  QString html = QStringLiteral("<h2>Help index</h2>\n<ul>\n");
  for (const HelpPanel* p : panels) {
    html += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(helpLinkUrl(p->id), escaped(p->title));
  }
  html += QStringLiteral("</ul>\n");
  return html;
}
