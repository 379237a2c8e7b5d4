#pragma once

namespace tarn {

// Installs ShowReportView, ShowReportViewIS4A1 and ShowReestrReport in ShellServices().
void RegisterReportViews();

} // namespace tarn
