#pragma once

// Registers the list components of this folder with the component factory
// under their type names: the scroll rectangles ("ScrollRect",
// "CustomScrollRect"), the bar ("Scrollbar"), the pull-to-refresh header
// ("ScrollHeader") and the staggered reveal ("ListDelayShowAnimation").
void RegisterScrollComponents();
