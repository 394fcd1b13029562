// Moving files and links across the app's edge: uploads, downloads and external links.
export { uploadPresigned, uploadWithSession, uploadStatusMessage, UPLOAD_NOT_READY, UPLOAD_TOO_LARGE, UPLOAD_UNREACHABLE } from './upload';
export type { UploadDescription, UploadedObject, UploadFile } from './upload';
export { downloadFile, mediaFileName, saveButtonLabelKey, saveWithToasts } from './download';
export type { DownloadOutcome } from './download';
export { openExternalLink, parseWebUrl, pendingLinkFor, requestLinkOpen, usePendingLinkStore, ONLY_WEB_LINKS, POPUP_BLOCKED } from './links';
export type { PendingLink } from './links';
