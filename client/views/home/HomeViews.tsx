// The home workspace's columns: the conversation list in the side column and the friends and
// contact panel on the right (the centre is HomeCentre).
// The friends and conversation hub events live with the views that show them.
import '../../realtime/socialEvents';
import './home.css';

export { ConversationList } from './ConversationList';
export { FriendsPanel as FriendsColumn } from './FriendsPanel';
