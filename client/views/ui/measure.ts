// The drawn size of a floating element, for placing it inside the window.
import { useLayoutEffect, useState } from 'react';

export interface MeasuredSize {
  width: number;
  height: number;
}

/**
 * The element's size, measured after layout and followed while it changes; `initial` until it has
 * a size. `find` is read once, after the first layout.
 */
export function useMeasuredSize(find: () => HTMLElement | null, initial: MeasuredSize): MeasuredSize {
  const [size, setSize] = useState<MeasuredSize>(initial);
  useLayoutEffect(() => {
    const element = find();
    if (!element) return;
    const measure = () => {
      const rect = element.getBoundingClientRect();
      if (rect.width > 0 && rect.height > 0)
        setSize((old) =>
          old.width === rect.width && old.height === rect.height ? old : { width: rect.width, height: rect.height },
        );
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
    // Measured once per mount: the element stays the same while the floating layer is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return size;
}
