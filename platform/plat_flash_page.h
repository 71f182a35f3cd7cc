// The page that holds the four players (HTML with its script), served to the browser by
// the Flash module.
#pragma once

extern const char plat_flash_page_html[];
