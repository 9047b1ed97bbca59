// Help panels as the rich text the help window shows. Private to the layer.
#pragma once

#include <QString>

#include "platform/helpfile.h"

// A link to panel N is the URL "panel:N".
QString helpLinkUrl(unsigned long panelId);
// The panel id of such a URL, 0 for any other.
unsigned long helpLinkTarget(const QString& url);

QString helpPanelHtml(const HelpPanel& panel);
// Every panel by title, alphabetically, each a link to its panel.
QString helpIndexHtml(const HelpDocument& document);
