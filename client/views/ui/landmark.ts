// Where a floating layer (a menu opened from a list) is mounted: inside the landmark that holds the
// element it was opened from, so assistive technology finds it in the same part of the page, and
// on the document's body only when that element sits in no landmark.
const LANDMARK =
  'aside, nav, main, section[aria-label], [role="region"][aria-label], [role="navigation"], [role="complementary"], [role="main"]';

export function landmarkOf(opener: Element | null | undefined): HTMLElement {
  return opener?.closest<HTMLElement>(LANDMARK) ?? document.body;
}
