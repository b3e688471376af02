import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './index.css';
import { StudioPage } from './studio';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <StudioPage />
    </StrictMode>,
  );
}
