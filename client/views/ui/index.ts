// Shared building blocks of every view.
export { Button, IconButton } from './Button';
export type { ButtonProps, ButtonVariant, IconButtonProps } from './Button';
export { Badge, badgeText, withBadgeCount } from './Badge';
export { Avatar, initialsOf } from './Avatar';
export type { PresenceDot } from './Avatar';
export { SelectField, TextAreaField, TextField } from './TextField';
export type { SelectFieldProps, TextAreaFieldProps, TextFieldProps } from './TextField';
export { Tooltip } from './Tooltip';
export { Dialog } from './Dialog';
export type { DialogProps } from './Dialog';
export { ConfirmDialog } from './ConfirmDialog';
export { DialogActions } from './DialogActions';
export { RadioButton } from './RadioButton';
export type { RadioButtonProps } from './RadioButton';
export type { DialogActionsProps } from './DialogActions';
export { ContextMenu, placeMenu } from './ContextMenu';
export type { MenuAction, MenuEntry, MenuLabel, MenuPlacement, MenuSeparator } from './ContextMenu';
export { focusableElements, useModalFocus } from './focus';
