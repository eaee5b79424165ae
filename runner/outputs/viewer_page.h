#pragma once
// The browser viewer's page, built into the runner: the HTML with three.js and the viewer script
// embedded, cut where the rig's data goes (generated at build time from viewer/).
namespace runner {

extern const char kViewerPageHead[];
extern const char kViewerPageTail[];

}  // namespace runner
