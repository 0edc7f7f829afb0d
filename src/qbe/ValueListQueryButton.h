#pragma once
// The query-by-example button (TVSDBQbe) as the query button of the
// value-list window (controls/QueryButton.h).

// Registers it as the button every value-list window is made with.
void registerValueListQueryButton();
