// The page that holds one row's player (HTML with its script), served to the browser by
// the Flash module.
#pragma once

extern const char plat_flash_page_html[];
